/*
 * Checks CSafePtr, whose copies form a ring around one object that is deleted when the last member
 * leaves. Tracked counts constructions and deletions, so a test can tell an early, missing or
 * double deletion from a correct one. The cases go from empty pointers over copying, merging,
 * casting and moving to rings used by several threads. Ring size, ring membership and the presence
 * of a lock are checked along the way, since a broken link may show there before it shows in a
 * deletion.
 */
#include "coretal/SafePtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
// Counts live instances and destructions so that tests see exactly when and
// how often an object is deleted.
struct Tracked
{
    // Both counters are plain ints without a lock. The threaded tests therefore keep a holder
    // alive until the workers are joined, so that the deletion happens on the main thread.
    static inline int Live = 0;
    static inline int Deleted = 0;
    explicit Tracked(int v = 0) : Value(v) { ++Live; }
    // Virtual, so that a derived object is destroyed whole through a base pointer and its real
    // type can be found at run time.
    virtual ~Tracked()
    {
        --Live;
        ++Deleted;
    }
    int Value;
};

struct Graphic : Tracked
{
    using Tracked::Tracked;
};
struct GraphicText : Graphic
{
    using Graphic::Graphic;
    std::string Text = "label";
};
// A sibling of GraphicText: it is a Graphic too, but a downcast to GraphicText must fail on it.
struct GraphicLine : Graphic
{
    using Graphic::Graphic;
};

class SafePtrTest : public ::testing::Test
{
protected:
    // The counters are static and outlive a test, so each test starts them at 0.
    void SetUp() override
    {
        Tracked::Live = 0;
        Tracked::Deleted = 0;
    }
};

using TextPtr = CSafePtr<GraphicText, CSafePtr<Graphic>>;

// Empty pointers don't link up with each other: a copy of an empty one is a ring of its own, of
// size 1, and no lock is made for it.
TEST_F(SafePtrTest, NullRawPointerGivesEmptyPointerWithoutLock)
{
    CSafePtr<Tracked> p(static_cast<Tracked*>(nullptr));
    EXPECT_FALSE(p.IsValid());
    EXPECT_FALSE(p.HasLock());
    CSafePtr<Tracked> copy(p);
    CSafePtr<Tracked> assigned;
    assigned = p;
    EXPECT_FALSE(copy.HasLock());
    EXPECT_FALSE(assigned.HasLock());
    EXPECT_EQ(1u, copy.GetRingSize());
}

TEST_F(SafePtrTest, RingOfThreeDeletesOnceWhenLastLeaves)
{
    // The first two holders are on the heap so that the test decides when each one leaves. The
    // ring shrinks from 3 to 1 without a deletion, and Reset on the last member then deletes the
    // object.
    auto* pA = new CSafePtr<Tracked>(new Tracked(5));
    auto* pB = new CSafePtr<Tracked>(*pA);
    CSafePtr<Tracked> c;
    c = *pB;
    EXPECT_EQ(3u, c.GetRingSize());
    EXPECT_TRUE(c.IsSameRing(*pA));
    delete pB;
    delete pA;
    EXPECT_EQ(1, Tracked::Live);
    EXPECT_EQ(5, c->Value);
    EXPECT_EQ(1u, c.GetRingSize());
    c.Reset();
    EXPECT_EQ(0, Tracked::Live);
    EXPECT_EQ(1, Tracked::Deleted);
    EXPECT_FALSE(c.HasLock());
    EXPECT_FALSE(c.IsValid());
}

TEST_F(SafePtrTest, AssigningEmptyReleasesAndLeavesEmpty)
{
    CSafePtr<Tracked> holder(new Tracked);
    CSafePtr<Tracked> empty;
    holder = empty;
    EXPECT_FALSE(holder.IsValid());
    EXPECT_EQ(1, Tracked::Deleted);
    CSafePtr<Tracked> e2;
    e2 = empty;
    EXPECT_FALSE(e2.IsValid());
}

TEST_F(SafePtrTest, SelfAndSameRingAssignmentChangeNothing)
{
    CSafePtr<Tracked> a(new Tracked);
    CSafePtr<Tracked> b(a);
    // The alias is a itself, so the next assignment is a self-assignment; the two after it join
    // pointers that already share a ring. Neither may release the object or add a member.
    CSafePtr<Tracked>& alias = a;
    a = alias;
    a = b;
    b = a;
    EXPECT_EQ(0, Tracked::Deleted);
    EXPECT_EQ(2u, a.GetRingSize());
}

TEST_F(SafePtrTest, AssigningOverLastHolderDeletesOldObject)
{
    CSafePtr<Tracked> a(new Tracked(1));
    CSafePtr<Tracked> b(new Tracked(2));
    // b was the only holder of object 2, so that object is deleted here and b joins the ring of
    // object 1.
    b = a;
    EXPECT_EQ(1, Tracked::Deleted);
    EXPECT_EQ(1, b->Value);
    EXPECT_TRUE(b.IsSameRing(a));
}

// Giving the same raw pointer to two CSafePtr objects makes two rings that know nothing of each
// other, and each would delete the object. Assigning across them joins all four members into one
// ring, so the object goes once, with the last of them.
TEST_F(SafePtrTest, TwoRingsOfOneObjectMergeAndDeleteOnce)
{
    auto* raw = new Tracked(9);
    CSafePtr<Tracked> a1(raw);
    CSafePtr<Tracked> a2(a1);
    auto b1 = std::make_unique<CSafePtr<Tracked>>(raw);
    CSafePtr<Tracked> b2(*b1);
    EXPECT_FALSE(a1.IsSameRing(*b1));
    b2 = a1;  // merge b's ring into a's
    EXPECT_EQ(4u, a1.GetRingSize());
    EXPECT_TRUE(a1.IsSameRing(*b1));
    EXPECT_TRUE(b1->IsSameRing(a2));
    b1.reset();
    a1.Reset();
    a2.Reset();
    EXPECT_EQ(0, Tracked::Deleted);
    b2.Reset();
    EXPECT_EQ(1, Tracked::Deleted);
}

TEST_F(SafePtrTest, DowncastSharesRingOrLeavesTargetEmpty)
{
    CSafePtr<Graphic> base(new GraphicText(3));
    TextPtr text(new GraphicText(4));
    // Assigning from a base pointer returns the raw derived pointer, or null when the object is of
    // another type. This lets the caller test the cast in the same step.
    GraphicText* p = (text = base);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, Tracked::Deleted);  // text's previous object was released
    EXPECT_EQ("label", p->Text);
    EXPECT_TRUE(text.IsSameRing(base));
    base.Reset();
    EXPECT_EQ(1, Tracked::Live);
    EXPECT_EQ(3, text->Value);

    CSafePtr<Graphic> line(new GraphicLine(5));
    // The object is a GraphicLine, so the cast gives null. text still lets go of object 3, whose
    // last holder it was, which brings Deleted to 2.
    EXPECT_EQ(nullptr, text = line);
    EXPECT_FALSE(text.IsValid());
    EXPECT_EQ(2, Tracked::Deleted);
    CSafePtr<Graphic> empty;
    EXPECT_EQ(nullptr, text = empty);

    // Upcast: the derived pointer is a base pointer of the same ring.
    TextPtr t2(new GraphicText(6));
    CSafePtr<Graphic> up(t2);
    EXPECT_TRUE(up.IsSameRing(t2));
    EXPECT_EQ(6, up->Value);
    CSafePtr<Graphic> up2;
    // The return type tells the two assignments apart: an upcast can't fail and returns the
    // pointer object, a downcast returns a raw pointer that may be null.
    static_assert(std::is_same_v<decltype(up2 = t2), CSafePtr<Graphic>&>, "upcast is a plain assignment");
    up2 = t2;
    EXPECT_TRUE(up2.IsSameRing(t2));
}

TEST_F(SafePtrTest, ArrayAndMemoryBlockPointers)
{
    // The argument is the number of elements, and they start at 0.
    CASafePtr<short> shorts(std::size_t(7));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(0, shorts[i]);
        shorts[i] = static_cast<short>(i);
    }
    CASafePtr<short> copy(shorts);
    shorts.Reset();
    EXPECT_EQ(6, copy[6]);

    struct Header
    {
        int Size;
        int Width;
    };
    CMSafePtr<Header> block(std::size_t(1064));
    block->Size = 40;
    CMSafePtr<Header> other(block);
    EXPECT_EQ(40, other->Size);
    // Both pointers show the same address: copying shares the memory block and doesn't duplicate
    // it.
    EXPECT_EQ(block.Get(), other.Get());
}

TEST_F(SafePtrTest, CloneJoinsRingAndItsDeletionKeepsObject)
{
    CSafePtr<Tracked> a(new Tracked);
    // The clone is allocated for the caller, who must delete it. It counts as a ring member until
    // then, so deleting it leaves the object with a.
    CBaseSafePtr* pClone = a.Clone();
    EXPECT_TRUE(a.IsSameRing(*pClone));
    delete pClone;
    EXPECT_EQ(0, Tracked::Deleted);
    EXPECT_EQ(1u, a.GetRingSize());
}

TEST_F(SafePtrTest, ConstPtrJoinsRing)
{
    CSafePtr<Tracked> a(new Tracked(8));
    CSafePtr<Tracked>::const_ptr c(a);
    a.Reset();
    EXPECT_EQ(0, Tracked::Deleted);
    EXPECT_EQ(8, c->Value);
    // c is the last holder after a.Reset(), so assigning an empty pointer deletes the object.
    c = CSafePtr<Tracked>();
    EXPECT_EQ(1, Tracked::Deleted);
}

TEST_F(SafePtrTest, ContainersCopyAndDestroy)
{
    {
        CSafePtr<Tracked> a(new Tracked);
        // 100 copies and a make 101 members. Erasing 50 leaves 51, and the 150 elements that
        // resize adds are empty and join no ring.
        std::vector<CSafePtr<Tracked>> list(100, a);
        list.erase(list.begin(), list.begin() + 50);
        list.resize(200);
        EXPECT_EQ(51u, a.GetRingSize());
    }
    EXPECT_EQ(1, Tracked::Deleted);
}

TEST_F(SafePtrTest, SharersInManyThreadsDeleteOnce)
{
    CSafePtr<Tracked> shared(new Tracked);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda takes its own copy, so a thread still holds the object after mine goes out of
        // scope at the end of this pass.
        CSafePtr<Tracked> mine(shared);
        threads.emplace_back([mine] {
            for (int i = 0; i < 2000; ++i) {
                CSafePtr<Tracked> local(mine);
                CSafePtr<Tracked> other;
                other = local;
                local.Reset();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(0, Tracked::Deleted);
    // A size of 1 after the joins shows that the copies held by the threads and made in their
    // loops have all left the ring.
    EXPECT_EQ(1u, shared.GetRingSize());
    shared.Reset();
    EXPECT_EQ(1, Tracked::Deleted);
}

TEST_F(SafePtrTest, MovedWhileItsNeighbourUnlinksInAnotherThread)
{
    // A viewer moves its pointer about while a read-ahead worker replaces
    // its own member of the same ring: each of the worker's releases
    // rewrites the link of its predecessor, which may be the pointer being
    // moved (a race the thread sanitizer sees when the move reads that link
    // without the ring's lock).
    CSafePtr<Tracked> mine(new Tracked(7));
    CSafePtr<Tracked> theirs(mine);
    std::atomic<bool> go{false};
    std::thread worker([&theirs, &go] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 20000; ++i) {
            // next keeps the worker in the ring while theirs leaves it, then theirs takes over the
            // place of next. The ring thus changes constantly but ends with two members.
            CSafePtr<Tracked> next(theirs);
            theirs.Reset();
            theirs = std::move(next);
        }
    });
    // Releases the worker only now, so that both loops are likely to overlap.
    go = true;
    for (int i = 0; i < 20000; ++i) {
        CSafePtr<Tracked> moved(std::move(mine));
        mine = std::move(moved);
    }
    worker.join();
    EXPECT_EQ(2u, mine.GetRingSize());
    EXPECT_TRUE(mine.IsSameRing(theirs));
    EXPECT_EQ(7, mine->Value);
    EXPECT_EQ(0, Tracked::Deleted);
    theirs.Reset();
    mine.Reset();
    EXPECT_EQ(1, Tracked::Deleted);
}

// Sharing creates the lock. The test looks for its absence before the first copy and after a is
// reset, not at the moment when b leaves.
TEST_F(SafePtrTest, LockExistsOnlyWhileShared)
{
    CSafePtr<Tracked> a(new Tracked);
    EXPECT_FALSE(a.HasLock());
    {
        CSafePtr<Tracked> b(a);
        EXPECT_TRUE(a.HasLock());
        EXPECT_TRUE(b.HasLock());
    }
    a.Reset();
    EXPECT_FALSE(a.HasLock());
    EXPECT_EQ(1, Tracked::Deleted);
}

// A move hands over the place in the ring, so the size stays the same and the source becomes
// empty. Moving between two members of one ring makes it one smaller: a, d and e are three, and
// after e takes d's place two remain.
TEST_F(SafePtrTest, MoveTakesPlaceInRing)
{
    CSafePtr<Tracked> a(new Tracked(1));
    CSafePtr<Tracked> b(a);
    CSafePtr<Tracked> c(std::move(b));
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(2u, a.GetRingSize());
    EXPECT_TRUE(c.IsSameRing(a));

    CSafePtr<Tracked> d(new Tracked(2));
    d = std::move(c);  // d's old object was its last holder
    EXPECT_EQ(1, Tracked::Deleted);
    EXPECT_EQ(1, d->Value);
    EXPECT_EQ(2u, d.GetRingSize());

    CSafePtr<Tracked> e(a);
    e = std::move(d);  // same ring: one member less
    EXPECT_FALSE(d.IsValid());
    EXPECT_EQ(2u, a.GetRingSize());

    std::vector<CSafePtr<Tracked>> list;
    for (int i = 0; i < 100; ++i)
        list.emplace_back(new Tracked(i));
    EXPECT_EQ(99, list.back()->Value);
    // These pointers were never shared, so growing the vector must not have left a lock on them.
    EXPECT_FALSE(list.front().HasLock());
    list.clear();
    // 100 objects of the list and the one that d released before make 101. Object 1 is still held
    // by a and e.
    EXPECT_EQ(101, Tracked::Deleted);
    a.Reset();
    e.Reset();
    EXPECT_EQ(102, Tracked::Deleted);
}

TEST_F(SafePtrTest, MoveBetweenRingsOfOneObjectDeletesOnce)
{
    auto* raw = new Tracked;
    CSafePtr<Tracked> a(raw);
    CSafePtr<Tracked> b(raw);
    // a is the only member of its ring, yet the object must survive its release, because b's ring
    // holds the same one.
    a = std::move(b);
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(0, Tracked::Deleted);
    a.Reset();
    EXPECT_EQ(1, Tracked::Deleted);
}

}  // namespace
