#include "coretal/SafePtr.h"

#include <cstdint>

namespace {
// The pool of ring locks. Each sits on its own cache line so that rings on
// neighbouring locks do not slow each other down.
struct alignas(64) tRingLock
{
    std::mutex Mutex;
};
constexpr std::size_t kRingLockCount = 256;
constinit tRingLock g_ringLocks[kRingLockCount];

std::mutex* RingLockFor(const void* pObject) noexcept
{
    // Fibonacci hashing of the address; heap blocks are 16-byte aligned, so
    // the low bits carry nothing.
    auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pObject) >> 4);
    key *= 0x9E3779B97F4A7C15ull;
    return &g_ringLocks[key >> 56].Mutex;
}
static_assert(kRingLockCount == 256, "the hash takes the top 8 bits");
}  // namespace

void CBaseSafePtr::Init(void* pObject)
{
    m_pObject = pObject;
    m_pNext = this;
    // The lock is taken from the pool when the ring gets a second member.
    m_pLock = nullptr;
}

void CBaseSafePtr::ShareLock(const CBaseSafePtr& other)
{
    // A ring without a lock has one member, other, which this thread uses.
    if (!other.m_pLock)
        other.m_pLock = RingLockFor(other.m_pObject);
    m_pLock = other.m_pLock;
}

void CBaseSafePtr::TakeOver(CBaseSafePtr& other) noexcept
{
    if (!other.m_pObject)
        return;
    m_pObject = other.m_pObject;
    m_pLock = other.m_pLock;
    if (!m_pLock) {
        // Never shared: no other thread can reach other.
        m_pNext = this;
    } else {
        // Shared once: other's link is read under the ring's lock, as the
        // other members may unlink themselves (and so rewrite it) meanwhile.
        Lock();
        if (other.m_pNext == &other) {
            m_pNext = this;
        } else {
            CBaseSafePtr* pPred = other.m_pNext;
            while (pPred->m_pNext != &other)
                pPred = pPred->m_pNext;
            pPred->m_pNext = this;
            m_pNext = other.m_pNext;
        }
        Unlock();
    }
    other.m_pObject = nullptr;
    other.m_pNext = &other;
    other.m_pLock = nullptr;
}

CBaseSafePtr& CBaseSafePtr::MoveAssign(CBaseSafePtr& other) noexcept
{
    if (&other == this)
        return *this;
    if (m_pObject && m_pObject == other.m_pObject) {
        // Same object (same ring or wrapped twice): share, then drop other.
        operator=(other);
        other.Release();
        return *this;
    }
    Release();
    TakeOver(other);
    return *this;
}

void CBaseSafePtr::Attach(const CBaseSafePtr& other)
{
    if (!other.m_pObject)
        return;
    ShareLock(other);
    Lock();
    CBaseSafePtr* pRemembered = m_pNext;
    m_pObject = other.m_pObject;
    m_pNext = other.m_pNext;
    other.m_pNext = pRemembered;
    Unlock();
}

void CBaseSafePtr::Release()
{
    if (!m_pObject)
        return;
    if (!m_pLock) {
        // Never shared: the only member deletes without locking.
        DeleteObject();
        m_pNext = this;
        return;
    }
    Lock();
    if (m_pNext == this) {
        // The last member: no other pointer reaches the object any more, so
        // it is deleted outside the lock (its destructor may release pointers
        // whose rings use other pool locks).
        Unlock();
        DeleteObject();
        m_pLock = nullptr;
        return;
    }
    CBaseSafePtr* pPred = m_pNext;
    while (pPred->m_pNext != this)
        pPred = pPred->m_pNext;
    pPred->m_pNext = m_pNext;
    Unlock();
    m_pObject = nullptr;
    m_pNext = this;
    m_pLock = nullptr;
}

bool CBaseSafePtr::IsSameRing(const CBaseSafePtr& other) const
{
    if (&other == this)
        return true;
    if (!m_pLock)
        return false;
    Lock();
    bool bFound = false;
    for (const CBaseSafePtr* q = m_pNext; q != this; q = q->m_pNext) {
        if (q == &other) {
            bFound = true;
            break;
        }
    }
    Unlock();
    return bFound;
}

std::size_t CBaseSafePtr::GetRingSize() const
{
    if (!m_pLock)
        return 1;
    Lock();
    std::size_t n = 1;
    for (const CBaseSafePtr* q = m_pNext; q != this; q = q->m_pNext)
        ++n;
    Unlock();
    return n;
}

CBaseSafePtr& CBaseSafePtr::operator=(const CBaseSafePtr& other)
{
    if (&other == this)
        return *this;
    if (m_pObject != other.m_pObject) {
        Release();
        Attach(other);
        return *this;
    }
    if (!m_pObject)
        return *this;
    if (IsSameRing(other))
        return *this;
    // The same object wrapped twice: merge this ring into other's so that it
    // is deleted once, by the last member of the merged ring. Both rings use
    // the pool lock of the object's address.
    std::mutex* pLock = RingLockFor(m_pObject);
    other.m_pLock = pLock;
    std::lock_guard<std::mutex> guard(*pLock);
    CBaseSafePtr* p = this;
    do {
        p->m_pLock = pLock;
        p = p->m_pNext;
    } while (p != this);
    CBaseSafePtr* pRemembered = m_pNext;
    m_pNext = other.m_pNext;
    other.m_pNext = pRemembered;
    return *this;
}
