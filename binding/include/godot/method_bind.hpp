/*
 * Wraps a C++ member or static function in an object that the engine can describe and call.
 * MethodBindSignature derives argument count, types and metadata from the template parameters.
 * Calls arrive either with Variants, through call and variant_call, or with raw value pointers,
 * through ptrcall and pointer_call. Both roads convert the arguments, run a small lambda around
 * the stored function pointer and convert the result back. create_method_bind and
 * create_static_method_bind pick the concrete kind from the function's type.
 */
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "gdextension/engine_interface.h"
#include "godot/memory.hpp"
#include "godot/property_info.hpp"
#include "godot/string_name.hpp"
#include "godot/type_info.hpp"
#include "godot/variant.hpp"
#include "godot/wrapped.hpp"

namespace godot {
// One script method: what its declaration tells the engine, and the two roads its calls take.
class MethodBind {
	uint32_t hint_flags = GDEXTENSION_METHOD_FLAGS_DEFAULT;
	StringName name;
	StringName instance_class;
	int argument_count = 0;
	bool _static = false;
	bool _const = false;
	bool _returns = false;
	bool _vararg = false;
	std::vector<StringName> argument_names;
	// Because of the leading result, argument i sits at position i + 1: a method with two
	// arguments has three entries, and argument 0 is the second.
	std::vector<GDExtensionVariantType> argument_types; // the result's first, then each argument's
	std::vector<Variant> default_arguments;

protected:
	// These setters are protected because the facts they record follow from the C++ signature; the
	// constructors of the derived kinds fill them in.
	void set_argument_count(int p_count) { argument_count = p_count; }
	void set_static(bool p_static) { _static = p_static; }
	void set_const(bool p_const) { _const = p_const; }
	void set_returns(bool p_returns) { _returns = p_returns; }
	// Asks gen_argument_type for -1, then 0..p_count-1; called from a kind's constructor.
	void generate_argument_types(int p_count);

public:
	// Declaration side: index -1 is the result, 0..N-1 the arguments.
	virtual GDExtensionVariantType gen_argument_type(int p_arg) const = 0;
	virtual PropertyInfo gen_argument_type_info(int p_arg) const = 0;
	virtual GDExtensionClassMethodArgumentMetadata get_argument_metadata(int p_arg) const = 0;
	// The Variant call and the pointer call.
	virtual Variant call(GDExtensionClassInstancePtr p_instance, const GDExtensionConstVariantPtr *p_args,
			GDExtensionInt p_argument_count, GDExtensionCallError &r_error) const = 0;
	virtual void ptrcall(GDExtensionClassInstancePtr p_instance, const GDExtensionConstTypePtr *p_args,
			GDExtensionTypePtr r_ret) const = 0;
	// Virtual because binds are held as MethodBind pointers: memdelete calls the destructor
	// through such a pointer and must reach the concrete kind.
	virtual ~MethodBind();

	MethodBind() = default;
	// A bind has one owner and its address serves as the engine's method userdata, so a copy would
	// have no place in either role.
	MethodBind(const MethodBind &) = delete;
	MethodBind &operator=(const MethodBind &) = delete;

	uint32_t get_hint_flags() const { return hint_flags; }
	void set_hint_flags(uint32_t p_flags) { hint_flags = p_flags; }
	const StringName &get_name() const { return name; }
	void set_name(const StringName &p_name) { name = p_name; }
	const StringName &get_instance_class() const { return instance_class; }
	void set_instance_class(const StringName &p_class) { instance_class = p_class; }
	int get_argument_count() const { return argument_count; }
	bool is_static() const { return _static; }
	bool is_const() const { return _const; }
	bool has_return() const { return _returns; }
	bool is_vararg() const { return _vararg; }
	const std::vector<StringName> &get_argument_names() const { return argument_names; }
	void set_argument_names(const std::vector<StringName> &p_names) { argument_names = p_names; }
	GDExtensionVariantType get_argument_type(int p_arg) const; // from the table filled at construction
	const std::vector<Variant> &get_default_arguments() const { return default_arguments; }
	void set_default_arguments(const std::vector<Variant> &p_defaults) { default_arguments = p_defaults; }

	// The engine's normal, const, vararg and static bits over the hint flags.
	uint32_t get_method_flags() const;

	// The call and pointer-call functions every method gives the engine; the userdata is the MethodBind.
	static void bind_call(void *p_method_userdata, GDExtensionClassInstancePtr p_instance,
			const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_argument_count,
			GDExtensionVariantPtr r_return, GDExtensionCallError *r_error);
	static void bind_ptrcall(void *p_method_userdata, GDExtensionClassInstancePtr p_instance,
			const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret);
};

namespace internal {
// The engine's instance pointer is taken as a Wrapped *, so the cast goes through Wrapped first.
// Going straight from void * to T * would skip the address adjustment needed when Wrapped is not
// at the start of T. Nothing is checked at run time: the object must really be a T.
template <class T>
T *instance_as(GDExtensionClassInstancePtr p_instance) {
	return static_cast<T *>(static_cast<Wrapped *>(p_instance));
}

template <class R>
struct ResultToVariant {
	static Variant make(const R &p_result) { return Variant(p_result); }
};
// A float result goes through widen_float before it enters the Variant; results of other types are
// passed on as they are.
template <>
struct ResultToVariant<float> {
	static Variant make(float p_result) { return Variant(widen_float(p_result)); }
};

// Variant call: one engine copy of each leading argument, then the engine's conversion of each.
template <class... P, class F, size_t... I>
decltype(auto) call_with_variants(F &p_invoke, const GDExtensionConstVariantPtr *p_args, std::index_sequence<I...>) {
	// Needs its own branch because C++ has no zero-length arrays, so locals could not be declared
	// for an empty P.
	if constexpr (sizeof...(P) == 0) {
		(void)p_args;
		return p_invoke();
	} else {
		// The copies live until the method returns, so a converted value that still refers to its
		// Variant stays valid during the call, even if the method changes the caller's original.
		Variant locals[] = { Variant(*static_cast<const Variant *>(p_args[I]))... };
		return p_invoke(VariantCaster<std::decay_t<P>>::cast(locals[I])...);
	}
}

// R and P are spelled out by the callers because no function parameter mentions them; only F is
// deduced, from the lambda.
template <class R, class... P, class F>
Variant variant_call(F p_invoke, const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_argument_count,
		GDExtensionCallError &r_error) {
	constexpr int count = sizeof...(P);
	if constexpr (count > 0) {
		// With two parameters and one argument, the method does not run: expected becomes 2 and
		// the answer is nil. Three arguments pass the test, and the third is never read because
		// the index sequence stops at 1.
		if (p_argument_count < count) {
			r_error.error = GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS;
			r_error.expected = count;
			return Variant();
		}
	} else {
		(void)p_argument_count; // a method without parameters runs with any number of arguments
	}
	// Written before the method runs, so the success code is already in place when control enters
	// the wrapped function.
	r_error.error = GDEXTENSION_CALL_OK;
	// A void expression cannot be handed to ResultToVariant, hence the separate branch that
	// answers nil.
	if constexpr (std::is_void_v<R>) {
		call_with_variants<P...>(p_invoke, p_args, std::index_sequence_for<P...>{});
		return Variant();
	} else {
		return ResultToVariant<R>::make(call_with_variants<P...>(p_invoke, p_args, std::index_sequence_for<P...>{}));
	}
}

// Pointer call: raw engine representations in place; no Variant, no allocation for scalars.
template <class... P, class F, size_t... I>
decltype(auto) call_with_pointers(F &p_invoke, const GDExtensionConstTypePtr *p_args, std::index_sequence<I...>) {
	if constexpr (sizeof...(P) == 0) {
		(void)p_args;
		return p_invoke();
	} else {
		return p_invoke(PtrToArg<std::decay_t<P>>::convert(p_args[I])...);
	}
}

// There is no argument count and no error channel here: p_args must hold at least one valid
// pointer per parameter, each to the representation that PtrToArg expects for that type.
template <class R, class... P, class F>
void pointer_call(F p_invoke, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	if constexpr (std::is_void_v<R>) {
		(void)r_ret;
		call_with_pointers<P...>(p_invoke, p_args, std::index_sequence_for<P...>{});
	} else {
		// The method runs even if the result is dropped, since its side effects still count. Only
		// the encoding depends on r_ret.
		R result = call_with_pointers<P...>(p_invoke, p_args, std::index_sequence_for<P...>{});
		if (r_ret != nullptr) { // the engine passes null when the caller drops the result
			PtrToArg<R>::encode(result, r_ret);
		}
	}
}
} // namespace internal

// The declaration side of a signature: R is void for methods without result.
template <class R, class... P>
class MethodBindSignature : public MethodBind {
protected:
	static constexpr int ARGUMENT_COUNT = sizeof...(P);

	// Separates real arguments from the result index -1. With two arguments, 0 and 1 pass, while
	// -1 and 2 do not.
	static bool is_argument(int p_arg) { return p_arg >= 0 && p_arg < ARGUMENT_COUNT; }

	// generate_argument_types relies on the virtual gen_argument_type, so it is called here and
	// not in MethodBind's constructor. At this point the object already counts as a
	// MethodBindSignature and the override below answers; one level earlier the function would
	// still be pure virtual. An override in a further derived class would not be seen.
	MethodBindSignature() {
		set_argument_count(ARGUMENT_COUNT);
		set_returns(!std::is_void_v<R>);
		generate_argument_types(ARGUMENT_COUNT);
	}

public:
	GDExtensionVariantType gen_argument_type(int p_arg) const override {
		if (is_argument(p_arg)) {
			return ArgumentList<P...>::type(p_arg);
		}
		// Reached for -1 and for other indexes outside the arguments, which therefore get the
		// result's type as well. GetTypeInfo is not instantiated for void.
		if constexpr (std::is_void_v<R>) {
			return GDEXTENSION_VARIANT_TYPE_NIL;
		} else {
			return GetTypeInfo<R>::VARIANT_TYPE;
		}
	}

	// Carries the type alone; argument names are kept separately in argument_names.
	PropertyInfo gen_argument_type_info(int p_arg) const override { return PropertyInfo(gen_argument_type(p_arg)); }

	GDExtensionClassMethodArgumentMetadata get_argument_metadata(int p_arg) const override {
		if (is_argument(p_arg)) {
			return ArgumentList<P...>::metadata(p_arg);
		}
		if constexpr (!std::is_void_v<R>) {
			// Stricter than gen_argument_type: an index past the last argument gets no metadata
			// instead of the result's.
			if (p_arg < 0) {
				return GetTypeInfo<R>::METADATA;
			}
		}
		return GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	}
};

// Member function without result (method flags 1).
template <class T, class... P>
class MethodBindT : public MethodBindSignature<void, P...> {
	void (T::*method)(P...);

public:
	explicit MethodBindT(void (T::*p_method)(P...)) : method(p_method) {}

	Variant call(GDExtensionClassInstancePtr p_instance, const GDExtensionConstVariantPtr *p_args,
			GDExtensionInt p_argument_count, GDExtensionCallError &r_error) const override {
		T *instance = internal::instance_as<T>(p_instance);
		// Named parameters are lvalues, so the converted values are passed on as lvalues: by-value
		// parameters receive a copy, and a method taking an rvalue reference would not compile
		// here.
		auto invoke = [instance, this](auto &&...p_values) { (instance->*method)(p_values...); };
		return internal::variant_call<void, P...>(invoke, p_args, p_argument_count, r_error);
	}

	void ptrcall(GDExtensionClassInstancePtr p_instance, const GDExtensionConstTypePtr *p_args,
			GDExtensionTypePtr r_ret) const override {
		T *instance = internal::instance_as<T>(p_instance);
		auto invoke = [instance, this](auto &&...p_values) { (instance->*method)(p_values...); };
		internal::pointer_call<void, P...>(invoke, p_args, r_ret);
	}
};

// Non-const member function with a result (method flags 1).
template <class T, class R, class... P>
class MethodBindTR : public MethodBindSignature<R, P...> {
	R (T::*method)(P...);

public:
	explicit MethodBindTR(R (T::*p_method)(P...)) : method(p_method) {}

	Variant call(GDExtensionClassInstancePtr p_instance, const GDExtensionConstVariantPtr *p_args,
			GDExtensionInt p_argument_count, GDExtensionCallError &r_error) const override {
		T *instance = internal::instance_as<T>(p_instance);
		// The explicit return type matters: a deduced one would drop a reference from R and return
		// a copy of the referred object.
		auto invoke = [instance, this](auto &&...p_values) -> R { return (instance->*method)(p_values...); };
		return internal::variant_call<R, P...>(invoke, p_args, p_argument_count, r_error);
	}

	void ptrcall(GDExtensionClassInstancePtr p_instance, const GDExtensionConstTypePtr *p_args,
			GDExtensionTypePtr r_ret) const override {
		T *instance = internal::instance_as<T>(p_instance);
		auto invoke = [instance, this](auto &&...p_values) -> R { return (instance->*method)(p_values...); };
		internal::pointer_call<R, P...>(invoke, p_args, r_ret);
	}
};

// Const member function with a result (method flags 5).
template <class T, class R, class... P>
class MethodBindTRC : public MethodBindSignature<R, P...> {
	R (T::*method)(P...) const;

public:
	// Runs after the base constructor, which knows the signature but not its constness. The this->
	// is required because set_const is inherited from a base that depends on template parameters.
	explicit MethodBindTRC(R (T::*p_method)(P...) const) : method(p_method) { this->set_const(true); }

	Variant call(GDExtensionClassInstancePtr p_instance, const GDExtensionConstVariantPtr *p_args,
			GDExtensionInt p_argument_count, GDExtensionCallError &r_error) const override {
		// A pointer to const is enough, since a const member function may be called through it.
		const T *instance = internal::instance_as<T>(p_instance);
		auto invoke = [instance, this](auto &&...p_values) -> R { return (instance->*method)(p_values...); };
		return internal::variant_call<R, P...>(invoke, p_args, p_argument_count, r_error);
	}

	void ptrcall(GDExtensionClassInstancePtr p_instance, const GDExtensionConstTypePtr *p_args,
			GDExtensionTypePtr r_ret) const override {
		const T *instance = internal::instance_as<T>(p_instance);
		auto invoke = [instance, this](auto &&...p_values) -> R { return (instance->*method)(p_values...); };
		internal::pointer_call<R, P...>(invoke, p_args, r_ret);
	}
};

// Static function with a result (method flags 32); the instance is not read and may be null.
template <class R, class... P>
class MethodBindTRS : public MethodBindSignature<R, P...> {
	R (*function)(P...);

public:
	explicit MethodBindTRS(R (*p_function)(P...)) : function(p_function) { this->set_static(true); }

	Variant call(GDExtensionClassInstancePtr, const GDExtensionConstVariantPtr *p_args,
			GDExtensionInt p_argument_count, GDExtensionCallError &r_error) const override {
		// Only this is captured, because the function pointer is a member of the bind and no
		// object is involved.
		auto invoke = [this](auto &&...p_values) -> R { return function(p_values...); };
		return internal::variant_call<R, P...>(invoke, p_args, p_argument_count, r_error);
	}

	void ptrcall(GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *p_args,
			GDExtensionTypePtr r_ret) const override {
		auto invoke = [this](auto &&...p_values) -> R { return function(p_values...); };
		internal::pointer_call<R, P...>(invoke, p_args, r_ret);
	}
};

// The kind a signature selects, made in engine memory; null when the engine has no memory left.
template <class T, class... P>
MethodBind *create_method_bind(void (T::*p_method)(P...)) {
	return memnew(MethodBindT<T, P...>(p_method));
}
// A void method matches this overload as well as the one above, but the one above is more
// specialized and wins, so R is not void here.
template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...)) {
	return memnew(MethodBindTR<T, R, P...>(p_method));
}
// Const methods without a result also land here, with R = void. That works because the signature
// class and both call helpers branch on void before they touch a result type.
template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...) const) {
	return memnew(MethodBindTRC<T, R, P...>(p_method));
}
// Void functions are accepted in the same way, as there is no separate static kind without a
// result.
template <class R, class... P>
MethodBind *create_static_method_bind(R (*p_function)(P...)) {
	return memnew(MethodBindTRS<R, P...>(p_function));
}

// The class that a member-function pointer belongs to.
template <class M>
struct MemberClass;
// The primary template has no body, so bind_method with something other than a matching
// member-function pointer stops at compile time. R may be void, which covers methods without a
// result.
template <class T, class R, class... P>
struct MemberClass<R (T::*)(P...)> {
	using type = T;
};
// Constness is part of the pointer's type, so const methods need their own specialization to yield
// T.
template <class T, class R, class... P>
struct MemberClass<R (T::*)(P...) const> {
	using type = T;
};
} // namespace godot
