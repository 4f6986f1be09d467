#pragma once
// Shared-ownership smart pointers. All pointers that share one object are
// linked into a circular list (the ring) guarded by one recursive lock; the
// member that leaves the ring last deletes the object. No reference counts.
//
// The ring's lock is taken from a fixed pool of locks, chosen by the held
// object's address (the same for every member of a ring, and for two rings
// of one object that are merged), so sharing a pointer allocates nothing. A
// pointer gets its lock when the ring first gets a second member: a pointer
// that was never shared can only be used by one thread, so it needs none.
// Rings that happen to share a pool lock are never locked one inside the
// other: the held object is deleted after the lock is released.

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <type_traits>

class CBaseSafePtr
{
public:
    CBaseSafePtr() noexcept : m_pObject(nullptr), m_pNext(this), m_pLock(nullptr) {}
    explicit CBaseSafePtr(void* pObject) { Init(pObject); }
    CBaseSafePtr(const CBaseSafePtr& other) : m_pObject(nullptr), m_pNext(this), m_pLock(nullptr) { Attach(other); }
    CBaseSafePtr(CBaseSafePtr&& other) noexcept : m_pObject(nullptr), m_pNext(this), m_pLock(nullptr)
    {
        TakeOver(other);
    }
    virtual ~CBaseSafePtr() {}

    // Returns a new heap pointer of the same concrete type in this ring.
    virtual CBaseSafePtr* Clone() const = 0;
    // Deletes the held object the way the concrete type allocated it.
    virtual void DeleteObject() = 0;

    CBaseSafePtr& operator=(const CBaseSafePtr& other);
    // Takes other's place in its ring; other is empty afterwards.
    CBaseSafePtr& MoveAssign(CBaseSafePtr& other) noexcept;

    // Joins the ring of other (this pointer is empty and alone, or a whole
    // ring is spliced in during a merge).
    void Attach(const CBaseSafePtr& other);
    // Gives up this pointer's share; the last member deletes the object.
    void Release();
    void Reset() { Release(); }
    bool IsSameRing(const CBaseSafePtr& other) const;

    // Untyped address of the held object (null when empty).
    void* GetObjectAddress() const noexcept { return m_pObject; }
    // Whether a ring lock exists (only while a shared object is held).
    bool HasLock() const noexcept { return m_pLock != nullptr; }
    // Number of members of this pointer's ring (walks the ring under its lock).
    std::size_t GetRingSize() const;

protected:
    void Init(void* pObject);
    void ShareLock(const CBaseSafePtr& other);
    void TakeOver(CBaseSafePtr& other) noexcept;
    void Lock() const { m_pLock->lock(); }
    void Unlock() const { m_pLock->unlock(); }

    void* m_pObject;
    mutable CBaseSafePtr* m_pNext;
    mutable std::mutex* m_pLock;
};

namespace safeptr_detail {
// The type whose address every ring member stores: the root of a chain
// CSafePtr<D, CSafePtr<B, ...>>.
template <class T, class Base> struct Root { using type = T; };
}  // namespace safeptr_detail

template <class T, class Base = CBaseSafePtr> class CSafePtr;

namespace safeptr_detail {
template <class T, class B, class BB> struct Root<T, CSafePtr<B, BB>> { using type = typename Root<B, BB>::type; };
}  // namespace safeptr_detail

template <class T, class Base>
class CSafePtr : public Base
{
public:
    using element_type = T;
    using root_type = typename safeptr_detail::Root<T, Base>::type;

    CSafePtr() noexcept {}
    explicit CSafePtr(T* pObject) { this->Init(ToRoot(pObject)); }
    CSafePtr(const CSafePtr& other) : Base() { this->Attach(other); }
    CSafePtr(CSafePtr&& other) noexcept : Base() { this->TakeOver(other); }
    ~CSafePtr() override { this->Release(); }

    CSafePtr& operator=(const CSafePtr& other)
    {
        CBaseSafePtr::operator=(other);
        return *this;
    }
    CSafePtr& operator=(CSafePtr&& other) noexcept
    {
        this->MoveAssign(other);
        return *this;
    }

    // Downcasting assignment from a pointer to the base class: joins the
    // ring when the object is a T, else leaves this pointer empty.
    template <class U>
        requires(std::is_same_v<U, Base> && !std::is_same_v<Base, CBaseSafePtr>)
    T* operator=(const U& other)
    {
        auto* pBase = other.Get();
        T* pDerived = pBase ? dynamic_cast<T*>(pBase) : nullptr;
        this->Release();
        if (pDerived)
            this->Attach(other);
        return Get();
    }

    CBaseSafePtr* Clone() const override { return new CSafePtr(*this); }
    void DeleteObject() override
    {
        // Deleting an incomplete type frees the memory without running the
        // destructor: the file that makes or drops the pointer needs the
        // class's definition.
        static_assert(sizeof(root_type) > 0, "CSafePtr of a class that is only declared here");
        if (this->m_pObject)
            delete static_cast<root_type*>(this->m_pObject);
        this->m_pObject = nullptr;
    }

    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    T* Get() const noexcept { return FromRoot(this->m_pObject); }
    T* IsValid() const noexcept { return Get(); }

    // Read-only member of the same ring.
    class const_ptr : public CBaseSafePtr
    {
    public:
        const_ptr() noexcept {}
        const_ptr(const CSafePtr& other) { Attach(other); }
        const_ptr(const const_ptr& other) : CBaseSafePtr() { Attach(other); }
        ~const_ptr() override { Release(); }
        const_ptr& operator=(const CSafePtr& other)
        {
            CBaseSafePtr::operator=(other);
            return *this;
        }
        const_ptr& operator=(const const_ptr& other)
        {
            CBaseSafePtr::operator=(other);
            return *this;
        }
        CBaseSafePtr* Clone() const override { return new const_ptr(*this); }
        void DeleteObject() override
        {
            static_assert(sizeof(root_type) > 0, "CSafePtr of a class that is only declared here");
            if (m_pObject)
                delete static_cast<root_type*>(m_pObject);
            m_pObject = nullptr;
        }
        const T* operator->() const noexcept { return Get(); }
        const T& operator*() const noexcept { return *Get(); }
        const T* Get() const noexcept { return FromRoot(m_pObject); }
        const T* IsValid() const noexcept { return Get(); }
    };

private:
    static void* ToRoot(T* p) noexcept { return p ? static_cast<void*>(static_cast<root_type*>(p)) : nullptr; }
    static T* FromRoot(void* p) noexcept
    {
        return p ? static_cast<T*>(static_cast<root_type*>(p)) : nullptr;
    }
};

// Array held with array new, deleted with array delete.
template <class T, class Base = CBaseSafePtr>
class CASafePtr : public Base
{
public:
    CASafePtr() noexcept {}
    explicit CASafePtr(T* pArray) { this->Init(pArray); }
    // Allocates count elements (value-initialised).
    explicit CASafePtr(std::size_t count) { this->Init(new T[count]()); }
    CASafePtr(const CASafePtr& other) : Base() { this->Attach(other); }
    CASafePtr(CASafePtr&& other) noexcept : Base() { this->TakeOver(other); }
    ~CASafePtr() override { this->Release(); }
    CASafePtr& operator=(const CASafePtr& other)
    {
        CBaseSafePtr::operator=(other);
        return *this;
    }
    CASafePtr& operator=(CASafePtr&& other) noexcept
    {
        this->MoveAssign(other);
        return *this;
    }
    CBaseSafePtr* Clone() const override { return new CASafePtr(*this); }
    void DeleteObject() override
    {
        static_assert(sizeof(T) > 0, "CASafePtr of a class that is only declared here");
        if (this->m_pObject)
            delete[] static_cast<T*>(this->m_pObject);
        this->m_pObject = nullptr;
    }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    T& operator[](std::size_t i) const noexcept { return Get()[i]; }
    T* Get() const noexcept { return static_cast<T*>(this->m_pObject); }
    T* IsValid() const noexcept { return Get(); }
};

// Block from the C heap, released with free.
template <class T, class Base = CBaseSafePtr>
class CMSafePtr : public Base
{
public:
    CMSafePtr() noexcept {}
    explicit CMSafePtr(T* pBlock) { this->Init(pBlock); }
    // Allocates size bytes from the C heap (zero-filled).
    explicit CMSafePtr(std::size_t size)
    {
        void* p = std::calloc(size ? size : 1, 1);
        if (!p)
            throw std::bad_alloc();
        this->Init(p);
    }
    CMSafePtr(const CMSafePtr& other) : Base() { this->Attach(other); }
    CMSafePtr(CMSafePtr&& other) noexcept : Base() { this->TakeOver(other); }
    ~CMSafePtr() override { this->Release(); }
    CMSafePtr& operator=(const CMSafePtr& other)
    {
        CBaseSafePtr::operator=(other);
        return *this;
    }
    CMSafePtr& operator=(CMSafePtr&& other) noexcept
    {
        this->MoveAssign(other);
        return *this;
    }
    CBaseSafePtr* Clone() const override { return new CMSafePtr(*this); }
    void DeleteObject() override
    {
        if (this->m_pObject)
            std::free(this->m_pObject);
        this->m_pObject = nullptr;
    }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    T* Get() const noexcept { return static_cast<T*>(this->m_pObject); }
    T* IsValid() const noexcept { return Get(); }
};
