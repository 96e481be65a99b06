// Script calls on the engine's two roads: the Variant call and the pointer call.
#include <cstring>

#include "engine_values.hpp"
#include "host/engine_host.hpp"

namespace host {

// Finds the method through find_method(), so inherited ones resolve too, and hands the arguments
// over unconverted and unpadded. Two values for a three-parameter method arrive as a count of 2,
// and the callee has to deal with the gap.
CallResult EngineHost::call_on(const std::string &class_name, GDExtensionClassInstancePtr instance,
		const std::string &method, const std::vector<Value> &args) {
	CallResult result;
	const MethodDeclaration *m = find_method(class_name, method);
	if (!m || !m->call_func) {
		result.error.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
		return result;
	}
	// These only borrow from args, which must stay unchanged until the call returns.
	std::vector<GDExtensionConstVariantPtr> pointers;
	for (const Value &a : args)
		pointers.push_back(a.variant());
	// The engine presets the error record and hands a constructed nil result.
	m->call_func(m->userdata, instance, pointers.empty() ? nullptr : pointers.data(),
			static_cast<GDExtensionInt>(args.size()), result.value.variant(), &result.error);
	return result;
}

PointerResult EngineHost::ptrcall_on(const std::string &class_name, GDExtensionClassInstancePtr instance,
		const std::string &method, const std::vector<Value> &args, const PtrCallOptions &options) {
	PointerResult result;
	const MethodDeclaration *m = find_method(class_name, method);
	if (!m || !m->ptrcall_func)
		return result;

	// As the engine's typed calls: each argument is a Variant of its declared type (absent ones its
	// empty value), and the method receives a pointer into that Variant's own payload.
	std::vector<Value> arguments;
	arguments.reserve(m->arguments.size());
	for (size_t i = 0; i < m->arguments.size(); i++) {
		VariantType declared = VariantType(m->arguments[i].info.type);
		if (i < args.size())
			arguments.push_back(args[i].type() == declared ? args[i] : args[i].convert(declared));
		else
			arguments.push_back(Value::default_of(declared));
	}
	std::vector<GDExtensionConstTypePtr> pointers;
	for (const Value &v : arguments)
		pointers.push_back(v.native());

	// The result is a Variant made as the declared type; a method with a result is handed its
	// payload, one without the Variant itself. Scalar and nil payloads start as a fill pattern.
	VariantType declared = m->result_type();
	Value storage = options.initial_result.is_nil() ? Value::default_of(declared) : options.initial_result.convert(declared);
	if (!engine::has_destructor(declared))
		std::memset(storage.native(), kResultFill, kPayloadBytes);
	GDExtensionTypePtr result_pointer = declared == GDEXTENSION_VARIANT_TYPE_NIL ? storage.variant() : storage.native();

	m->ptrcall_func(m->userdata, instance, pointers.empty() ? nullptr : pointers.data(),
			options.null_result ? nullptr : result_pointer);
	result.called = true;
	std::memcpy(result.raw, storage.variant(), sizeof result.raw);
	if (declared != GDEXTENSION_VARIANT_TYPE_NIL)
		result.value = std::move(storage);
	return result;
}

// Passes the caller's pointers through with no conversion, defaults or result storage, so the
// caller must match the declared arguments itself. False means that nothing was called.
bool EngineHost::ptrcall_raw(const std::string &class_name, GDExtensionClassInstancePtr instance,
		const std::string &method, const GDExtensionConstTypePtr *args, GDExtensionTypePtr result) {
	const MethodDeclaration *m = find_method(class_name, method);
	if (!m || !m->ptrcall_func)
		return false;
	m->ptrcall_func(m->userdata, instance, args, result);
	return true;
}

namespace {
GDExtensionClassInstancePtr instance_for(const MethodDeclaration *m, const Object &object) {
	// A method that isn't found falls through to the object's instance; call_on() or ptrcall_on()
	// repeats the lookup and handles the miss.
	return (m && m->is_static()) ? nullptr : object.instance();
}
} // namespace

CallResult EngineHost::call(const Object &object, const std::string &method, const std::vector<Value> &args) {
	return call_on(object.class_name(), instance_for(find_method(object.class_name(), method), object), method, args);
}

PointerResult EngineHost::ptrcall(const Object &object, const std::string &method, const std::vector<Value> &args,
		const PtrCallOptions &options) {
	return ptrcall_on(object.class_name(), instance_for(find_method(object.class_name(), method), object), method,
			args, options);
}

// Runs the method twice, the Variant call first, so side effects of that call are already in place
// when the pointer call starts.
BothRoads EngineHost::call_both(const Object &object, const std::string &method, const std::vector<Value> &args) {
	BothRoads both;
	both.variant = call(object, method, args);
	both.pointer = ptrcall(object, method, args);
	return both;
}

CallResult EngineHost::call_static(const std::string &class_name, const std::string &method,
		const std::vector<Value> &args) {
	// Lookup needs only the class name, so no object has to exist.
	return call_on(class_name, nullptr, method, args);
}

PointerResult EngineHost::ptrcall_static(const std::string &class_name, const std::string &method,
		const std::vector<Value> &args, const PtrCallOptions &options) {
	return ptrcall_on(class_name, nullptr, method, args, options);
}

BothRoads EngineHost::call_both_static(const std::string &class_name, const std::string &method,
		const std::vector<Value> &args) {
	BothRoads both;
	both.variant = call_static(class_name, method, args);
	both.pointer = ptrcall_static(class_name, method, args);
	return both;
}

} // namespace host
