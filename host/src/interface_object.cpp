// Objects, instance bindings, ClassDB registration and the engine's own Object methods.
#include <cstring>
#include <vector>

#include "engine_objects.hpp"
#include "engine_values.hpp"
#include "host_state.hpp"
#include "interface_table.hpp"

namespace host {
using namespace engine;

namespace {
// Implements the object and class half of the interface table: plain functions the library calls
// through pointers looked up by name. Classes enter through register_class4 and their methods
// through register_method; construct_object, object_set_instance and lineage then read those
// records back. Shared records live in the current EngineHost::State and are read or changed here
// only with its mutex held. The mutex is not recursive, so calls into library callbacks and
// engine_error are made after it is released. Engine methods take another path:
// classdb_get_method_bind hands out a pointer into a fixed table, and the two call functions run
// that entry.
EngineObject *obj(GDExtensionConstObjectPtr p) { return static_cast<EngineObject *>(const_cast<void *>(p)); }
// A null name reads as an empty string, which is_identifier refuses and which ends the walk in
// lineage.
std::string name_of(GDExtensionConstStringNamePtr p) { return p ? string_name_utf8(p) : std::string(); }
std::string text_of(GDExtensionConstStringPtr p) { return p ? to_utf8(string_text(p)) : std::string(); }

bool is_engine_class(const std::string &name) { return name == "Object" || name == "RefCounted"; }

// What the engine accepts as a class name: ASCII letters, digits and '_', not starting with a digit.
bool is_identifier(const std::string &name) {
	// The empty test must come first, because name[0] is read next. "Foo_2" passes, "2Foo" does
	// not.
	if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
		return false;
	// Explicit ranges keep the answer independent of the locale, and bytes of multi-byte UTF-8
	// characters fall outside all of them.
	for (char c : name)
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
			return false;
	return true;
}

// Class and its ancestors, nearest first.
std::vector<std::string> lineage(const std::string &name) {
	std::vector<std::string> chain;
	std::string at = name;
	// The loop below locks the state's mutex at each step, so callers must not already hold it.
	// For a class Foo registered with parent RefCounted the result is Foo, RefCounted, Object.
	EngineHost::State *s = current_state();
	// The limit of 64 entries ends the walk even if parent names form a loop.
	while (!at.empty() && chain.size() < 64) {
		chain.push_back(at);
		if (at == "Object")
			break;
		if (at == "RefCounted") {
			at = "Object";
			continue;
		}
		// Stays empty when the class is not registered, which ends the loop. An unknown name
		// therefore gives a chain holding just itself, without Object at the end;
		// classdb_get_method_bind relies on that.
		std::string parent;
		if (s) {
			std::lock_guard<std::mutex> lock(s->mutex);
			if (ClassRegistration *r = s->find_registered(at))
				parent = r->parent;
		}
		at = parent;
	}
	return chain;
}

// ---- the engine's Object methods, reached through classdb_get_method_bind -----------------------
struct EngineMethod {
	// One callable engine method. The address of an entry is the method bind the library holds, so
	// entries must not move once handed out. The sizes of arguments and required bound the counts
	// method_bind_call accepts; ptrcall works on native values and checks neither count nor types.
	const char *name;
	int64_t hash;
	uint32_t result;
	std::vector<uint32_t> arguments;
	size_t required;
	void (*ptrcall)(EngineObject *, const GDExtensionConstTypePtr *, GDExtensionTypePtr);
};

void get_class(EngineObject *o, const GDExtensionConstTypePtr *, GDExtensionTypePtr r) {
	// The result slot must already hold a String, since this assigns rather than constructs.
	// method_bind_call prepares it with native_default.
	if (r)
		string_assign(r, from_utf8(o->class_name().c_str(), -1));
}
void get_instance_id(EngineObject *o, const GDExtensionConstTypePtr *, GDExtensionTypePtr r) {
	if (r)
		std::memcpy(r, &o->id, sizeof o->id);
}
void notification(EngineObject *o, const GDExtensionConstTypePtr *args, GDExtensionTypePtr) {
	// Integers cross the native call as 64 bits and are narrowed for object_notify. Both arguments
	// are read, so a direct ptrcall has to pass both; just method_bind_call fills in a missing
	// second one.
	int64_t what;
	std::memcpy(&what, args[0], sizeof what);
	object_notify(o, static_cast<int32_t>(what), *static_cast<const uint8_t *>(args[1]) != 0);
}
void to_string(EngineObject *o, const GDExtensionConstTypePtr *, GDExtensionTypePtr r) {
	if (r)
		string_assign(r, object_text(o));
}
void is_class(EngineObject *o, const GDExtensionConstTypePtr *args, GDExtensionTypePtr r) {
	// The test compares names along the whole ancestry, so a class counts as itself and as each of
	// its ancestors.
	std::string wanted = string_name_utf8(args[0]);
	bool found = false;
	for (const std::string &c : lineage(o->class_name()))
		found = found || c == wanted;
	if (r)
		*static_cast<uint8_t *>(r) = found ? 1 : 0;
}

const std::vector<EngineMethod> &object_methods() {
	// Built on first use and not deleted, so binds pointing into it stay valid even during static
	// destruction at exit. The two is_class entries differ in hash alone and let callers built
	// against either hash find the same function.
	static const std::vector<EngineMethod> *m = new std::vector<EngineMethod>{
			{"get_class", 201670096, GDEXTENSION_VARIANT_TYPE_STRING, {}, 0, &get_class},
			{"get_instance_id", 3905245786, GDEXTENSION_VARIANT_TYPE_INT, {}, 0, &get_instance_id},
			{"notification", 4023243586, GDEXTENSION_VARIANT_TYPE_NIL,
					{GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_BOOL}, 1, &notification},
			{"to_string", 2841200299, GDEXTENSION_VARIANT_TYPE_STRING, {}, 0, &to_string},
			{"is_class", 3927539163, GDEXTENSION_VARIANT_TYPE_BOOL, {GDEXTENSION_VARIANT_TYPE_STRING_NAME}, 1, &is_class},
			{"is_class", 2619796661, GDEXTENSION_VARIANT_TYPE_BOOL, {GDEXTENSION_VARIANT_TYPE_STRING_NAME}, 1, &is_class},
	};
	return *m;
}

void method_bind_ptrcall(GDExtensionMethodBindPtr bind, GDExtensionObjectPtr o, const GDExtensionConstTypePtr *args,
		GDExtensionTypePtr r) {
	if (!bind || !o) {
		engine_error("Parameter \"p_instance\" is null.", "object_method_bind_ptrcall");
		return;
	}
	// No argument count reaches this path, so the caller must supply each argument in its native
	// form and a result slot of the method's type.
	static_cast<const EngineMethod *>(bind)->ptrcall(obj(o), args, r);
}

void method_bind_call(GDExtensionMethodBindPtr bind, GDExtensionObjectPtr o, const GDExtensionConstVariantPtr *args,
		GDExtensionInt count, GDExtensionUninitializedVariantPtr r, GDExtensionCallError *error) {
	// The caller's result is uninitialized storage. Making it nil first means it holds a valid
	// Variant on the error paths too.
	var_nil(r);
	GDExtensionCallError e{GDEXTENSION_CALL_OK, 0, 0};
	const auto *m = static_cast<const EngineMethod *>(bind);
	if (!m || !o) {
		e.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
	} else if (count < static_cast<GDExtensionInt>(m->required)) {
		// For notification, which needs one argument and takes at most two, a count of 0 ends here
		// with expected 1, and a count of 3 ends in the next branch with expected 2.
		e.error = GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS;
		e.expected = static_cast<int32_t>(m->required);
	} else if (count > static_cast<GDExtensionInt>(m->arguments.size())) {
		e.error = GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS;
		e.expected = static_cast<int32_t>(m->arguments.size());
	} else {
		// Sized once up front, because the addresses of its elements are collected below and must
		// stay fixed until the call is over.
		std::vector<Var> natives(m->arguments.size());
		std::vector<GDExtensionConstTypePtr> pointers;
		for (size_t i = 0; i < natives.size(); i++) {
			if (i < static_cast<size_t>(count))
				native_from_var(natives[i].data, m->arguments[i], args[i]);
			else
				native_default(m->arguments[i], natives[i].data); // the defaults: false / 0
			pointers.push_back(natives[i].data);
		}
		Var result;
		// The engine methods assign to their result, so it must be a live value of the right type
		// before the call.
		native_default(m->result, result.data);
		m->ptrcall(obj(o), pointers.data(), result.data);
		// A method without a result leaves the nil written at the start.
		if (m->result != GDEXTENSION_VARIANT_TYPE_NIL)
			var_from_native(r, m->result, result.data);
		// var_from_native has already filled the caller's Variant, so the temporaries can go.
		// Defaulted arguments are destroyed just like converted ones.
		native_destroy(m->result, result.data);
		for (size_t i = 0; i < natives.size(); i++)
			native_destroy(m->arguments[i], natives[i].data);
	}
	if (error)
		*error = e;
}

// ---- objects --------------------------------------------------------------------------------------
void object_destroy(GDExtensionObjectPtr o) {
	if (o)
		object_destroy_now(obj(o));
}

// Each object has a single binding slot. This returns the binding stored for the token, or creates
// one on first request.
void *object_get_instance_binding(GDExtensionObjectPtr p, void *token, const GDExtensionInstanceBindingCallbacks *callbacks) {
	EngineObject *o = obj(p);
	if (!o)
		return nullptr;
	// A taken slot is not replaced: another token gets null, even when it brings callbacks of its
	// own.
	if (o->has_binding)
		return o->binding_token == token ? o->binding : nullptr;
	// Without a create callback the call is a pure lookup and leaves the slot empty.
	if (!callbacks || !callbacks->create_callback)
		return nullptr;
	void *binding = callbacks->create_callback(token, o);
	// The slot counts as taken even if the callback returned null, so creation is not tried again.
	// The function pointers are copied, so the callbacks struct is not needed after this call.
	o->has_binding = true;
	o->binding_token = token;
	o->binding = binding;
	o->binding_free = callbacks->free_callback;
	o->binding_reference = callbacks->reference_callback;
	return binding;
}

void object_set_instance_binding(GDExtensionObjectPtr p, void *token, void *binding,
		const GDExtensionInstanceBindingCallbacks *callbacks) {
	EngineObject *o = obj(p);
	if (!o)
		return;
	// The first binding wins. The new one is not stored, and its free callback will not be called
	// from here.
	if (o->has_binding) {
		engine_error("Condition \"_instance_bindings != nullptr\" is true: the binding slot is taken.",
				"object_set_instance_binding");
		return;
	}
	o->has_binding = true;
	o->binding_token = token;
	o->binding = binding;
	// Without callbacks the slot is still filled, but freeing it later notifies nobody.
	o->binding_free = callbacks ? callbacks->free_callback : nullptr;
	o->binding_reference = callbacks ? callbacks->reference_callback : nullptr;
}

void object_free_instance_binding(GDExtensionObjectPtr p, void *token) {
	EngineObject *o = obj(p);
	// A token that did not fill the slot cannot empty it.
	if (!o || !o->has_binding || o->binding_token != token)
		return;
	// Runs while the slot is still marked taken, so a lookup with the same token from inside the
	// callback finds the old binding. Clearing the flag afterwards lets the slot be filled again.
	if (o->binding_free)
		o->binding_free(token, o, o->binding);
	o->has_binding = false;
	o->binding = nullptr;
}

void object_set_instance(GDExtensionObjectPtr p, GDExtensionConstStringNamePtr class_name, GDExtensionClassInstancePtr instance) {
	EngineObject *o = obj(p);
	if (!o)
		return;
	std::string name = name_of(class_name);
	bool known = false;
	if (EngineHost::State *s = current_state()) {
		std::lock_guard<std::mutex> lock(s->mutex);
		if (ClassRegistration *r = s->find_registered(name)) {
			// The creation info is copied into the object, so later changes to the registration
			// list do not affect it.
			o->class_info = r->info;
			known = true;
		}
	}
	if (!known)
		engine_error("Class '" + name + "' is not an extension class of this library.", "object_set_instance");
	o->extension_class = name;
	o->instance = instance;
}

GDExtensionBool object_get_class_name(GDExtensionConstObjectPtr p, GDExtensionClassLibraryPtr, GDExtensionUninitializedStringNamePtr r) {
	// On a null object the result storage is left unconstructed, so the caller must check the
	// return value before using it.
	if (!p)
		return 0;
	string_name_new(r, from_utf8(obj(p)->class_name().c_str(), -1));
	return 1;
}

GDObjectInstanceID object_get_instance_id(GDExtensionConstObjectPtr p) { return object_id(obj(p)); }

GDExtensionObjectPtr object_get_instance_from_id(GDObjectInstanceID id) {
	EngineHost::State *s = current_state();
	if (!s)
		return nullptr;
	// The lock covers the lookup only; it does not keep the returned object alive. An id that is
	// not in the map gives null.
	std::lock_guard<std::mutex> lock(s->mutex);
	auto it = s->objects.find(id);
	return it == s->objects.end() ? nullptr : it->second;
}

void *classdb_get_class_tag(GDExtensionConstStringNamePtr name) {
	// The tag is the address of the interned name, which object_cast_to compares by pointer. The
	// name need not belong to a registered class to get one.
	return const_cast<NameEntry *>(intern(from_utf8(name_of(name).c_str(), -1)));
}

GDExtensionObjectPtr object_cast_to(GDExtensionConstObjectPtr p, void *tag) {
	if (!p || !tag)
		return nullptr;
	// The cast succeeds for the object's own class or an ancestor and returns the same pointer.
	// With Foo derived from RefCounted, the tags of Foo, RefCounted and Object all match.
	for (const std::string &c : lineage(obj(p)->class_name()))
		if (intern(from_utf8(c.c_str(), -1)) == tag)
			return obj(p);
	return nullptr;
}

GDExtensionObjectPtr ref_get_object(GDExtensionConstRefPtr ref) {
	// A reference slot holds nothing but an object pointer, which is copied out bytewise.
	EngineObject *o;
	std::memcpy(&o, ref, sizeof o);
	return o;
}

void ref_set_object(GDExtensionRefPtr ref, GDExtensionObjectPtr p) {
	EngineObject *old;
	// The old content is read as a pointer, so the slot must already be initialized, with null if
	// it is empty.
	std::memcpy(&old, ref, sizeof old);
	if (old == p)
		return;
	// The new object is referenced before the old one is released. In the other order, an old
	// object holding the last reference to the new one could take it down with it.
	if (p)
		object_init_reference(obj(p));
	std::memcpy(ref, &p, sizeof p);
	if (old)
		object_release(old);
}

GDExtensionObjectPtr global_get_singleton(GDExtensionConstStringNamePtr name) {
	engine_error("Failed to retrieve non-existent singleton '" + name_of(name) + "'.", "global_get_singleton");
	return nullptr;
}

// ---- ClassDB --------------------------------------------------------------------------------------
GDExtensionObjectPtr construct_object(GDExtensionConstStringNamePtr class_name) {
	std::string name = name_of(class_name);
	if (is_engine_class(name))
		return object_new(name);
	// A local copy, so that the creation function can be called after the lock is gone. The
	// library commonly calls back into functions such as object_set_instance while creating, and
	// those lock the same mutex.
	GDExtensionClassCreationInfo4 info{};
	bool found = false;
	if (EngineHost::State *s = current_state()) {
		std::lock_guard<std::mutex> lock(s->mutex);
		if (ClassRegistration *r = s->find_registered(name)) {
			info = r->info;
			found = true;
		}
	}
	if (found && info.create_instance_func)
		return info.create_instance_func(info.class_userdata, 0);
	engine_error("Class '" + name + "' can not be constructed.", "classdb_construct_object2");
	return nullptr;
}

GDExtensionMethodBindPtr classdb_get_method_bind(GDExtensionConstStringNamePtr class_name,
		GDExtensionConstStringNamePtr method, GDExtensionInt hash) {
	std::string cls = name_of(class_name), name = name_of(method);
	std::vector<std::string> chain = lineage(cls);
	// Only a chain that reaches Object belongs to a known class. As all methods in the table are
	// Object's, one search then serves every class.
	bool known = !chain.empty() && chain.back() == "Object";
	bool named = false;
	if (known) {
		for (const EngineMethod &m : object_methods()) {
			if (name == m.name) {
				// The search goes on after a hash mismatch, because a name can appear again with
				// another hash, as is_class does. The flag separates a changed method from a
				// missing one in the message.
				named = true;
				if (m.hash == hash)
					return &m;
			}
		}
	}
	engine_error(!known ? "Class '" + cls + "' is not known to this engine."
			: named   ? "Method '" + cls + "." + name + "' has changed and no compatibility fallback has been provided (hash " +
						  std::to_string(hash) + ")."
					  : "Method '" + cls + "." + name + "' not found.",
			"classdb_get_method_bind");
	return nullptr;
}

PropertyRecord property_record(const GDExtensionPropertyInfo *p) {
	PropertyRecord r;
	// A null description gives a default record. Otherwise the names and texts are copied, so the
	// record does not depend on the library's strings.
	if (!p)
		return r;
	r.type = p->type;
	r.name = name_of(p->name);
	r.class_name = name_of(p->class_name);
	r.hint = p->hint;
	r.hint_string = text_of(p->hint_string);
	r.usage = p->usage;
	return r;
}

void register_class4(GDExtensionClassLibraryPtr library, GDExtensionConstStringNamePtr class_name,
		GDExtensionConstStringNamePtr parent_name, const GDExtensionClassCreationInfo4 *info) {
	EngineHost::State *s = current_state();
	std::string name = name_of(class_name), parent = name_of(parent_name);
	std::string refusal;
	// The checks form a chain, so s is known to be non-null and info to be present once refusal is
	// still empty.
	if (!s || library != s->library_handle())
		refusal = "Attempt to register extension class '" + name + "' with a library handle this engine did not give.";
	else if (!info)
		refusal = "Attempt to register extension class '" + name + "' without its creation info.";
	else if (!is_identifier(name))
		refusal = "Attempt to register extension class '" + name + "', which is not a valid class identifier.";
	if (refusal.empty()) {
		// Lookup and insertion share one lock, so two threads cannot both register the same name.
		std::lock_guard<std::mutex> lock(s->mutex);
		if (s->find_registered(name) || is_engine_class(name)) {
			refusal = "Attempt to register extension class '" + name + "', which appears to be already registered.";
		} else if (!is_engine_class(parent) && !s->find_registered(parent)) {
			refusal = "Attempt to register an extension class '" + name + "' using non-existing parent class '" +
					parent + "'.";
		} else {
			ClassRegistration r;
			// The position in the list serves as the order. unregister_class marks entries instead
			// of erasing them, so positions are not reused.
			r.order = static_cast<int>(s->registrations.size());
			r.name = name;
			r.parent = parent;
			r.level = s->current_level;
			r.info = *info;
			s->registrations.push_back(std::move(r));
		}
	}
	if (!refusal.empty()) {
		engine_error(refusal, "classdb_register_extension_class4");
		return;
	}
	if (info->icon_path) {
		std::string icon = text_of(info->icon_path);
		std::lock_guard<std::mutex> lock(s->mutex);
		// Looked up again rather than kept from above, since a pointer into the vector may go
		// stale once the lock is released and the vector grows.
		s->find_registered(name)->icon_path = icon;
	}
}

void register_method(GDExtensionClassLibraryPtr library, GDExtensionConstStringNamePtr class_name,
		const GDExtensionClassMethodInfo *info) {
	EngineHost::State *s = current_state();
	std::string cls = name_of(class_name);
	if (!s || library != s->library_handle() || !info) {
		engine_error("Method registration for '" + cls + "' refused: wrong library handle or no record.",
				"classdb_register_extension_class_method");
		return;
	}
	// The declaration is completed before the lock is taken, so the conversions run without
	// holding it.
	MethodDeclaration d;
	d.class_name = cls;
	d.name = name_of(info->name);
	d.flags = info->method_flags;
	d.has_return = info->has_return_value != 0;
	d.return_info = property_record(info->return_value_info);
	d.return_metadata = info->return_value_metadata;
	for (uint32_t i = 0; i < info->argument_count; i++) {
		ArgumentRecord a;
		// The argument arrays are optional: a missing one gives a default record or metadata 0,
		// while the number of arguments stays as declared.
		a.info = property_record(info->arguments_info ? &info->arguments_info[i] : nullptr);
		a.metadata = info->arguments_metadata ? info->arguments_metadata[i] : 0;
		d.arguments.push_back(std::move(a));
	}
	d.default_count = info->default_argument_count;
	// The defaults are copied because the library's values need not outlive this call. Each copy
	// is handed to Value::adopt and not destroyed here. With no array, default_count keeps the
	// declared number and defaults stays empty.
	for (uint32_t i = 0; i < info->default_argument_count && info->default_arguments; i++) {
		Var copy;
		var_copy(&copy, info->default_arguments[i]);
		d.defaults.push_back(Value::adopt(&copy));
	}
	d.userdata = info->method_userdata;
	d.call_func = info->call_func;
	d.ptrcall_func = info->ptrcall_func;
	std::string refusal;
	{
		std::lock_guard<std::mutex> lock(s->mutex);
		ClassRegistration *r = s->find_registered(cls);
		if (!r) {
			refusal = "class '" + cls + "' is not registered";
		} else {
			// Names must be unique within a class; overloads are refused. The move below comes
			// after this test, as it empties d.
			for (const MethodDeclaration &m : r->methods)
				if (m.name == d.name)
					refusal = "method '" + cls + "::" + d.name + "' exists already";
			if (refusal.empty()) {
				d.order = static_cast<int>(r->methods.size());
				r->methods.push_back(std::move(d));
			}
		}
	}
	if (!refusal.empty())
		engine_error("Method registration refused: " + refusal + ".", "classdb_register_extension_class_method");
}

void unregister_class(GDExtensionClassLibraryPtr library, GDExtensionConstStringNamePtr class_name) {
	EngineHost::State *s = current_state();
	std::string name = name_of(class_name);
	std::string refusal;
	if (!s || library != s->library_handle()) {
		refusal = "wrong library handle";
	} else {
		std::lock_guard<std::mutex> lock(s->mutex);
		ClassRegistration *r = s->find_registered(name);
		if (!r) {
			refusal = "class '" + name + "' is not registered";
		} else {
			// Classes go in reverse order of inheritance: if Bar derives from Foo, Foo is refused
			// until Bar has been unregistered. With several children left, the message names the
			// last one found.
			for (const ClassRegistration &other : s->registrations)
				if (!other.unregistered && other.parent == name)
					refusal = "class '" + other.name + "' still inherits from it";
			if (refusal.empty()) {
				// The record is kept and only marked, so its data and the positions of the others
				// survive, and the sequence of removals is noted separately.
				r->unregistered = true;
				s->unregistration_order.push_back(name);
			}
		}
	}
	if (!refusal.empty())
		engine_error("Unregistering extension class '" + name + "' refused: " + refusal + ".",
				"classdb_unregister_extension_class");
}

// Registered but unused by this library: accepted and ignored.
void register_constant(GDExtensionClassLibraryPtr, GDExtensionConstStringNamePtr, GDExtensionConstStringNamePtr,
		GDExtensionConstStringNamePtr, GDExtensionInt, GDExtensionBool) {}
void register_property(GDExtensionClassLibraryPtr, GDExtensionConstStringNamePtr, const GDExtensionPropertyInfo *,
		GDExtensionConstStringNamePtr, GDExtensionConstStringNamePtr) {}
void register_signal(GDExtensionClassLibraryPtr, GDExtensionConstStringNamePtr, GDExtensionConstStringNamePtr,
		const GDExtensionPropertyInfo *, GDExtensionInt) {}
} // namespace

// The keys must match the names the library looks up, character for character. fn erases the
// function type, so the compiler will not notice a signature that differs from the interface's.
// Both construct names lead to the same function.
void add_object_functions(FunctionTable &t) {
	t["object_method_bind_call"] = fn(&method_bind_call);
	t["object_method_bind_ptrcall"] = fn(&method_bind_ptrcall);
	t["object_destroy"] = fn(&object_destroy);
	t["object_get_instance_binding"] = fn(&object_get_instance_binding);
	t["object_set_instance_binding"] = fn(&object_set_instance_binding);
	t["object_free_instance_binding"] = fn(&object_free_instance_binding);
	t["object_set_instance"] = fn(&object_set_instance);
	t["object_get_class_name"] = fn(&object_get_class_name);
	t["object_get_instance_id"] = fn(&object_get_instance_id);
	t["object_get_instance_from_id"] = fn(&object_get_instance_from_id);
	t["object_cast_to"] = fn(&object_cast_to);
	t["ref_get_object"] = fn(&ref_get_object);
	t["ref_set_object"] = fn(&ref_set_object);
	t["global_get_singleton"] = fn(&global_get_singleton);
	t["classdb_construct_object"] = fn(&construct_object);
	t["classdb_construct_object2"] = fn(&construct_object);
	t["classdb_get_method_bind"] = fn(&classdb_get_method_bind);
	t["classdb_get_class_tag"] = fn(&classdb_get_class_tag);
	t["classdb_register_extension_class4"] = fn(&register_class4);
	t["classdb_register_extension_class_method"] = fn(&register_method);
	t["classdb_register_extension_class_integer_constant"] = fn(&register_constant);
	t["classdb_register_extension_class_property"] = fn(&register_property);
	t["classdb_register_extension_class_signal"] = fn(&register_signal);
	t["classdb_unregister_extension_class"] = fn(&unregister_class);
}

} // namespace host
