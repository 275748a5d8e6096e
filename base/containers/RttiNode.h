#pragma once

#include "base/containers/Array.h"

#include <cstdint>
#include <type_traits>

// The type record of one class of the object model: its name, the size of its objects, and its direct bases with the
// byte offset of each base part inside an object of the class. Casts between engine classes, to interfaces mixed into
// them and back, are answered by walking these records; the compiler's run-time type information is not used.
//
// Every record is a static object, constant-initialised (so it exists before any static constructor of any file
// runs), and completed lazily: its bases are added by its class's registration or by its lazy init, the first time
// the class is needed.
class RttiNode
{
public:
    using LazyInitFunction = void (*)(RttiNode* node);

    struct BaseEntry
    {
        int32_t mOffset; // byte offset of the base part inside an object of the class
        RttiNode* mNode;
    };

    static constexpr uint32_t kFlagAbstract = 0x1;
    static constexpr uint32_t kFlagHasDerived = 0x2;

    constexpr RttiNode(const char* name, int32_t objectSize, bool isAbstract, LazyInitFunction lazyInit)
        : mName(name), mObjectSize(objectSize), mFlags(isAbstract ? kFlagAbstract : 0u), mLazyInit(lazyInit)
    {
    }
    ~RttiNode() = default;

    RttiNode(const RttiNode&) = delete;
    RttiNode& operator=(const RttiNode&) = delete;

    // The lazy init of records whose bases come from elsewhere (class registration).
    static void EmptyLazyInit(RttiNode* node);

    // Appends a base and marks the base as having a derived class.
    void AddBase(RttiNode* base, int32_t offset);

    // The address of the target class's part of the object, or null when the target is not this class or one of its
    // transitive bases. Depth first: where a class reaches one base by two paths, the earlier-added base's path wins.
    void* Cast(void* object, const RttiNode* target) const;
    const void* CastConst(const void* object, const RttiNode* target) const;

    // Runs the lazy init once, then that of every base (also those the init added).
    void RunLazyInit();
    // For tests that run a class's registration again: drops the bases and makes the lazy init pending again. The
    // bases keep their "has derived" flag.
    void ResetBases(LazyInitFunction lazyInit);
    bool IsLazyInitPending() const { return mLazyInit != nullptr; }

    const char* GetName() const { return mName; }
    int32_t GetObjectSize() const { return mObjectSize; }
    uint32_t GetFlags() const { return mFlags; }
    bool IsAbstract() const { return (mFlags & kFlagAbstract) != 0; }
    bool HasDerived() const { return (mFlags & kFlagHasDerived) != 0; }
    const Array<BaseEntry>& GetBases() const { return mBases; }

private:
    const char* mName;
    int32_t mObjectSize;
    uint32_t mFlags;
    LazyInitFunction mLazyInit;
    Array<BaseEntry> mBases;
};

// Offsets of base parts and members, from the compiler's own conversions. The pointer is only converted, never read
// through, so no object needs to exist; the storage gives it a valid, aligned address.
template <typename Derived>
struct BaseOffsetProbe
{
    alignas(Derived) static inline unsigned char Storage[sizeof(Derived)];
};

template <typename Derived, typename Base>
int32_t BaseOffset()
{
    static_assert(std::is_base_of_v<Base, Derived>, "not a base of the class");
    unsigned char* whole = BaseOffsetProbe<Derived>::Storage;
    Base* part = static_cast<Base*>(reinterpret_cast<Derived*>(whole));
    return static_cast<int32_t>(reinterpret_cast<unsigned char*>(part) - whole);
}

// The byte offset of a data member (of the class or of one of its bases) inside an object of class C.
template <typename C, typename T, typename Owner>
int32_t MemberOffset(T Owner::*member)
{
    static_assert(std::is_base_of_v<Owner, C>, "not a member of the class");
    unsigned char* whole = BaseOffsetProbe<C>::Storage;
    C* object = reinterpret_cast<C*>(whole);
    return static_cast<int32_t>(reinterpret_cast<unsigned char*>(&(object->*member)) - whole);
}

// A class with a type record: its static record and the virtual cast operations.
template <typename T>
concept HasTypeRecord = requires(T* object, const RttiNode* target)
{
    requires std::is_same_v<decltype(&T::StaticRttiNode), RttiNode*>;
    object->Cast(target);
};

// The object seen as class T (its T part), or null when the object is null or not a T.
template <typename T, typename U>
T* RttiCast(U* object)
{
    if (object == nullptr)
    {
        return nullptr;
    }
    if constexpr (std::is_const_v<U>)
    {
        return static_cast<T*>(object->CastConst(&std::remove_const_t<T>::StaticRttiNode));
    }
    else
    {
        return static_cast<T*>(object->Cast(&std::remove_const_t<T>::StaticRttiNode));
    }
}

// Classes that have a type record but no class descriptor (interfaces mixed into registered classes, plain structure
// bases): the first macro goes into the class body of the root of such a family, the second into every class derived
// from one with a type record. Both end in private access.
//
// The record itself is defined in the class's source file, followed by the body of its lazy init, which adds the
// class's bases (empty braces for none):
//
//     DROVMARK_DEFINE_TYPE_RECORD(HitResultLine, false)
//     {
//         DROVMARK_TYPE_RECORD_BASE(BaseHitResult);
//     }
#define DROVMARK_DECLARE_TYPE_RECORD(Name) DROVMARK_TYPE_RECORD_MEMBERS(Name, virtual, )
#define DROVMARK_DECLARE_DERIVED_TYPE_RECORD(Name) DROVMARK_TYPE_RECORD_MEMBERS(Name, , override)

#define DROVMARK_TYPE_RECORD_MEMBERS(Name, Virtual, Override)                                                          \
public:                                                                                                                \
    using ThisClass = Name;                                                                                            \
    static RttiNode StaticRttiNode;                                                                                    \
    Virtual RttiNode* GetRttiNode() const Override                                                                     \
    {                                                                                                                  \
        return &StaticRttiNode;                                                                                        \
    }                                                                                                                  \
    Virtual void* Cast(const RttiNode* target) Override                                                                \
    {                                                                                                                  \
        if (StaticRttiNode.IsLazyInitPending())                                                                        \
        {                                                                                                              \
            StaticRttiNode.RunLazyInit();                                                                              \
        }                                                                                                              \
        return StaticRttiNode.Cast(this, target);                                                                      \
    }                                                                                                                  \
    Virtual const void* CastConst(const RttiNode* target) const Override                                               \
    {                                                                                                                  \
        if (StaticRttiNode.IsLazyInitPending())                                                                        \
        {                                                                                                              \
            StaticRttiNode.RunLazyInit();                                                                              \
        }                                                                                                              \
        return StaticRttiNode.CastConst(this, target);                                                                 \
    }                                                                                                                  \
    static void InitTypeRecord(RttiNode* node);                                                                        \
                                                                                                                       \
private:

#define DROVMARK_DEFINE_TYPE_RECORD(Name, IsAbstract)                                                                  \
    static_assert(std::is_same_v<Name::ThisClass, Name>, #Name " lacks its type record declaration");                  \
    constinit RttiNode Name::StaticRttiNode(#Name, static_cast<int32_t>(sizeof(Name)), IsAbstract,                     \
                                            &Name::InitTypeRecord);                                                    \
    void Name::InitTypeRecord([[maybe_unused]] RttiNode* node)

#define DROVMARK_TYPE_RECORD_BASE(Base) AddTypeRecordBase<ThisClass, Base>(node)

// A base whose class is registered with a descriptor gets its bases from its registration, which runs first.
template <typename C, typename Base>
void AddTypeRecordBase(RttiNode* node)
{
    if constexpr (requires { Base::EnsureClassRegistered(); })
    {
        Base::EnsureClassRegistered();
    }
    node->AddBase(&Base::StaticRttiNode, BaseOffset<C, Base>());
}
