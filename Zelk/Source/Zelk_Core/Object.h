// Roots of the framework's class tree: run-time type names, released-before-destroyed
// objects, clonable bases and checked casts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Zelk
{

namespace Features
{

// Forbids copy construction and copy assignment.
class NonCopyable
{
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};

// Forbids assignment; copy construction stays allowed (for clones).
class NonAssignable
{
public:
    NonAssignable& operator=(const NonAssignable&) = delete;

protected:
    NonAssignable() = default;
    NonAssignable(const NonAssignable&) = default;
    ~NonAssignable() = default;
};

} // namespace Features

namespace Mixins
{

// Every instance can name its dynamic type.
class TypeNameIdentifiable
{
public:
    virtual ~TypeNameIdentifiable();
    // Fully qualified, demangled name of the dynamic type.
    virtual std::wstring get_type_name() const;
};

// Marks classes that may be the source of a checked cast.
class TypeConvertible : public TypeNameIdentifiable
{
public:
    ~TypeConvertible() override;
};

// Heap copy of the complete object through a base reference; used as a virtual base.
// Derived classes override clone with a covariant result of their own type.
template <class T>
class Clonable
{
public:
    virtual ~Clonable() = default;
    virtual T* clone() const = 0;
};

} // namespace Mixins

// Object owning resources: it is released (links undone, resources given back) before
// it is destroyed. Every destructor of a derived class starts with prepare_destruction().
class Object : public Mixins::TypeConvertible
{
public:
    Object() = default;
    // A copy is a new, live object.
    Object(const Object&) : Mixins::TypeConvertible() {}
    Object& operator=(const Object&) { return *this; }
    ~Object() override;

    // Base version counts the release; overrides undo their links first and call it last.
    virtual void release();
    // Frees what the object still holds at destruction; may run more than once.
    virtual void dispose();

    std::uint32_t get_release_count() const { return m_release_count; }

protected:
    // First statement of every derived destructor: runs dispose for a released object
    // (or while an exception unwinds); destroying a live object is a critical error.
    void prepare_destruction();

private:
    std::uint32_t m_release_count = 0;
};

// Releases an object that the caller created in a scope: `release` on the normal path lets a failure
// through; otherwise the destructor releases a still live object, also while an exception unwinds, and
// reports a failure of that late release instead of throwing it.
class ReleaseGuard
{
public:
    explicit ReleaseGuard(Object& object) : m_object(&object) {}
    ReleaseGuard(const ReleaseGuard&) = delete;
    ReleaseGuard& operator=(const ReleaseGuard&) = delete;
    ~ReleaseGuard();
    void release();

private:
    Object* m_object;
};

// Demangled form of a run-time type name; the input unchanged when demangling fails.
std::string demangle_type_name(const char* mangled_name);

// "<type>@address" reference text used by error messages.
std::wstring describe_object(const Mixins::TypeConvertible* object);

// Throws TypeCastError "Cannot cast from <%ls*>@%p to <%hs>.".
[[noreturn]] void raise_type_cast_error(const Mixins::TypeConvertible* object, const char* wanted_type_name);

// Dynamic cast that raises TypeCastError instead of yielding null. A null source gives null.
template <class Target>
Target* checked_cast(Mixins::TypeConvertible* object)
{
    if (object == nullptr)
        return nullptr;
    Target* result = dynamic_cast<Target*>(object);
    if (result == nullptr)
        raise_type_cast_error(object, demangle_type_name(typeid(Target).name()).c_str());
    return result;
}

template <class Target>
const Target* checked_cast(const Mixins::TypeConvertible* object)
{
    if (object == nullptr)
        return nullptr;
    const Target* result = dynamic_cast<const Target*>(object);
    if (result == nullptr)
        raise_type_cast_error(object, demangle_type_name(typeid(Target).name()).c_str());
    return result;
}

// Shared reference to an Object whose deleter releases the object before deleting it.
template <class T>
class SharedObjectRef : public std::shared_ptr<T>
{
public:
    struct deleter
    {
        void operator()(T* object) const
        {
            if (object != nullptr)
            {
                object->release();
                delete object;
            }
        }
    };

    SharedObjectRef() = default;
    SharedObjectRef(std::nullptr_t) {}
    explicit SharedObjectRef(T* object) : std::shared_ptr<T>(object, deleter()) {}
    template <class U>
    SharedObjectRef(const SharedObjectRef<U>& other) : std::shared_ptr<T>(other)
    {
    }
    template <class U>
    SharedObjectRef(const std::shared_ptr<U>& other, T* alias) : std::shared_ptr<T>(other, alias)
    {
    }
};

} // namespace Zelk
