#pragma once

#include "base/containers/RttiNode.h"
#include "base/containers/String.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

class CoreObject;

// Script-callable methods. A class registers member functions under a name with an argument signature and a result
// signature, strings of type letters: b bool, f float, i int, s string, p userdata, o object, o{ClassName} an object
// of that class; the empty string means no arguments or no result. The script binding converts the script's values
// by the letters into ScriptValues, calls the record's invoker, and converts the result back by the result
// signature's first letter.
//
// The invoker is generated from the member function, so a virtual method reaches the called object's override, and a
// method of a base part gets the address of that part. The letters are checked against the member function's
// parameter and result types when the class is compiled (DROVMARK_SCRIPT_METHOD): bool for b, float for f, an
// integer or enumeration of up to 32 bits for i, String (by value or const reference) or const char* for s, a pointer
// to a class with a type record for o (the argument arrives cast to that class, null when the object is not one), and
// any other pointer for p.

constexpr int kMaxScriptMethodIntegerArguments = 7; // all letters but f
constexpr int kMaxScriptMethodFloatArguments = 4;
constexpr int kMaxScriptMethodArguments = kMaxScriptMethodIntegerArguments + kMaxScriptMethodFloatArguments;

// One argument or result of a call. The binding fills the field of each argument's letter; the fields of arguments
// the script left out stay zero, empty or null.
struct ScriptValue
{
    float mFloat = 0.0f;
    int32_t mInt = 0;
    bool mBool = false;
    String mText;
    CoreObject* mObject = nullptr;
    void* mPointer = nullptr;
};

// Calls the method on the object with one value per value-carrying letter of the argument signature, in order, and
// stores the result (if any) in the field of the result letter.
using ScriptMethodInvoker = void (*)(CoreObject* object, const ScriptValue* arguments, ScriptValue& result);

struct ScriptMethodRecord
{
    ScriptMethodInvoker mMethod;
    const char* mName;
    const char* mArgumentSignature;
    const char* mResultSignature;
};

// The signature letter a parameter (or result) type takes, or 0 when no letter fits it.
template <typename T, bool IsResult>
constexpr char ScriptLetterOf()
{
    using U = std::remove_cvref_t<T>;
    // A method cannot write back into the script's values through a reference.
    if constexpr (std::is_void_v<U> ||
                  (!IsResult && std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>))
    {
        return 0;
    }
    else if constexpr (std::is_same_v<U, bool>)
    {
        return 'b';
    }
    else if constexpr (std::is_same_v<U, float>)
    {
        return 'f';
    }
    else if constexpr ((std::is_integral_v<U> || std::is_enum_v<U>)&&sizeof(U) <= 4)
    {
        return 'i';
    }
    else if constexpr (std::is_same_v<U, String> || std::is_same_v<U, const char*>)
    {
        return 's';
    }
    else if constexpr (std::is_pointer_v<U>)
    {
        return HasTypeRecord<std::remove_cv_t<std::remove_pointer_t<U>>> ? 'o' : 'p';
    }
    else
    {
        return 0;
    }
}

// The parts of a member function type.
template <typename C, typename R, typename... A>
struct MemberFunctionParts
{
    using Class = C;
    using Result = R;
    template <std::size_t I>
    using Argument = std::tuple_element_t<I, std::tuple<A...>>;
    static constexpr std::size_t kArity = sizeof...(A);
    static constexpr char kArgumentLetters[sizeof...(A) + 1] = {ScriptLetterOf<A, false>()..., 0};
};

template <typename T>
struct MemberFunctionTraits;
template <typename C, typename R, typename... A>
struct MemberFunctionTraits<R (C::*)(A...)> : MemberFunctionParts<C, R, A...>
{
};
template <typename C, typename R, typename... A>
struct MemberFunctionTraits<R (C::*)(A...) const> : MemberFunctionParts<C, R, A...>
{
};
template <typename C, typename R, typename... A>
struct MemberFunctionTraits<R (C::*)(A...) noexcept> : MemberFunctionParts<C, R, A...>
{
};
template <typename C, typename R, typename... A>
struct MemberFunctionTraits<R (C::*)(A...) const noexcept> : MemberFunctionParts<C, R, A...>
{
};

namespace ScriptSignature
{
constexpr bool IsValueLetter(char c)
{
    return c == 'b' || c == 'f' || c == 'i' || c == 's' || c == 'o' || c == 'p';
}

// Past the class name in braces that may follow an o; null when the brace is not closed.
constexpr const char* SkipClassName(const char* text)
{
    if (*text != '{')
    {
        return text;
    }
    while (*text != 0 && *text != '}')
    {
        ++text;
    }
    return *text == '}' ? text + 1 : nullptr;
}

// Whether the letters name the types in order, and stay within the argument limits of a call.
constexpr bool Fits(const char* signature, const char* letters)
{
    int floats = 0;
    int others = 0;
    const char* text = signature;
    while (*text != 0)
    {
        char letter = *text++;
        if (!IsValueLetter(letter) || *letters != letter)
        {
            return false;
        }
        ++letters;
        (letter == 'f' ? floats : others) += 1;
        if (letter == 'o')
        {
            text = SkipClassName(text);
            if (text == nullptr)
            {
                return false;
            }
        }
    }
    return *letters == 0 && floats <= kMaxScriptMethodFloatArguments && others <= kMaxScriptMethodIntegerArguments;
}
} // namespace ScriptSignature

template <typename Method>
constexpr bool ScriptArgumentsFit(const char* signature)
{
    return ScriptSignature::Fits(signature, MemberFunctionTraits<Method>::kArgumentLetters);
}

// Only the first letter of a result signature counts. A method with a result may be registered without one.
template <typename Method>
constexpr bool ScriptResultFits(const char* signature)
{
    if (*signature == 0)
    {
        return true;
    }
    const char letters[2] = {ScriptLetterOf<typename MemberFunctionTraits<Method>::Result, true>(), 0};
    return ScriptSignature::Fits(signature, letters);
}

// The value of one argument as the parameter type takes it.
template <typename T>
decltype(auto) ScriptArgumentAs(const ScriptValue& value)
{
    using U = std::remove_cvref_t<T>;
    constexpr char kLetter = ScriptLetterOf<T, false>();
    if constexpr (kLetter == 'b')
    {
        return value.mBool;
    }
    else if constexpr (kLetter == 'f')
    {
        return value.mFloat;
    }
    else if constexpr (kLetter == 'i')
    {
        return static_cast<U>(value.mInt);
    }
    else if constexpr (kLetter == 's' && std::is_same_v<U, String>)
    {
        return static_cast<const String&>(value.mText);
    }
    else if constexpr (kLetter == 's')
    {
        return value.mText.GetText();
    }
    else if constexpr (kLetter == 'o')
    {
        return RttiCast<std::remove_pointer_t<U>>(value.mObject);
    }
    else
    {
        static_assert(kLetter == 'p', "no signature letter takes this parameter type");
        return static_cast<U>(value.mPointer);
    }
}

template <typename T>
void StoreScriptResult(ScriptValue& result, T&& value)
{
    constexpr char kLetter = ScriptLetterOf<T, true>();
    if constexpr (kLetter == 'b')
    {
        result.mBool = value;
    }
    else if constexpr (kLetter == 'f')
    {
        result.mFloat = value;
    }
    else if constexpr (kLetter == 'i')
    {
        result.mInt = static_cast<int32_t>(value);
    }
    else if constexpr (kLetter == 's')
    {
        result.mText = value;
    }
    else if constexpr (kLetter == 'o')
    {
        result.mObject = const_cast<CoreObject*>(RttiCast<const CoreObject>(value));
    }
    else if constexpr (kLetter == 'p')
    {
        result.mPointer = const_cast<void*>(static_cast<const void*>(value));
    }
}

template <typename C, auto Method, std::size_t... I>
void InvokeScriptMethodWith(C* receiver, [[maybe_unused]] const ScriptValue* arguments,
                            [[maybe_unused]] ScriptValue& result, std::index_sequence<I...>)
{
    using Traits = MemberFunctionTraits<decltype(Method)>;
    if constexpr (std::is_void_v<typename Traits::Result>)
    {
        (receiver->*Method)(ScriptArgumentAs<typename Traits::template Argument<I>>(arguments[I])...);
    }
    else
    {
        StoreScriptResult(
            result, (receiver->*Method)(ScriptArgumentAs<typename Traits::template Argument<I>>(arguments[I])...));
    }
}

// The invoker of a method of class C (the registering class; the method may belong to one of its bases).
template <typename C, auto Method>
void InvokeScriptMethod(CoreObject* object, const ScriptValue* arguments, ScriptValue& result)
{
    using Traits = MemberFunctionTraits<decltype(Method)>;
    InvokeScriptMethodWith<C, Method>(static_cast<C*>(object), arguments, result,
                                      std::make_index_sequence<Traits::kArity>{});
}
