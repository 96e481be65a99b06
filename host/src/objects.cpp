// Engine objects: ids, RefCounted reference counting, destruction in the engine's order.
#include <atomic>

#include "engine_objects.hpp"
#include "engine_values.hpp"
#include "host_state.hpp"

namespace host {
using namespace engine;

namespace {
constexpr uint64_t kRefCountedIdBit = uint64_t(1) << 63; // as the engine marks RefCounted ids
// Serials start at 1, so no object gets id 0 from the first serial, and object_id can keep 0 for a
// null object. The counter is shared by the whole process, not kept per host state.
std::atomic<uint64_t> next_serial{1};
} // namespace

// The name alone decides whether counting applies: any class other than exactly "Object" is
// treated as RefCounted. With no current state the object is still made, but no table lists it.
EngineObject *object_new(const std::string &engine_class) {
	auto *o = new EngineObject;
	o->engine_class = engine_class;
	o->refcounted = engine_class != "Object";
	uint64_t serial = next_serial.fetch_add(1);
	// For the first serial, 1, a RefCounted object gets 0x8000000001000001 and a plain Object gets
	// 0x1000001.
	o->id = (o->refcounted ? kRefCountedIdBit : 0) | (serial * 0x1000001ULL);
	if (EngineHost::State *s = current_state()) {
		std::lock_guard<std::mutex> lock(s->mutex);
		s->objects[o->id] = o;
	}
	return o;
}

uint64_t object_id(const EngineObject *object) { return object ? object->id : 0; }

void object_init_reference(EngineObject *o) {
	if (!o->refcounted)
		return;
	// The atomic exchange lets just one caller take over the birth reference; later callers fall
	// through and add a real one.
	if (o->initial_reference_pending.exchange(false))
		return; // the first holder takes the reference the object was born with
	object_reference(o);
}

void object_reference(EngineObject *o) {
	if (!o->refcounted)
		return;
	int64_t n = o->refcount.fetch_add(1) + 1;
	// The extension and the binding hear only of the low counts: going from 1 to 2 calls them,
	// going from 2 to 3 does not. object_release mirrors this, with calls at 2 to 1 and 1 to 0.
	if (n <= 2) {
		if (o->instance && o->class_info.reference_func)
			o->class_info.reference_func(o->instance);
		if (o->has_binding && o->binding_reference)
			o->binding_reference(o->binding_token, o->binding, 1);
	}
}

void object_release(EngineObject *o) {
	if (!o->refcounted)
		return;
	// Once a release has happened the birth reference can no longer be claimed, so a later
	// object_init_reference adds to the count.
	o->initial_reference_pending.store(false);
	int64_t n = o->refcount.fetch_sub(1) - 1;
	bool die = n == 0;
	if (n <= 1) {
		if (o->instance && o->class_info.unreference_func)
			o->class_info.unreference_func(o->instance);
		// The binding is called on the left of && so that it also hears of the drop to 1, where
		// die is already false. At zero its answer decides: returning 0 keeps the object alive.
		if (o->has_binding && o->binding_reference)
			die = (o->binding_reference(o->binding_token, o->binding, 0) != 0) && die;
	}
	if (die)
		object_destroy_now(o);
}

void object_notify(EngineObject *o, int32_t what, bool reversed) {
	if (o->instance) {
		// The event is recorded before the callback runs, and the lock ends with this block. The
		// callback may call back into functions such as object_new, which take the same
		// non-recursive mutex.
		if (EngineHost::State *s = current_state()) {
			std::lock_guard<std::mutex> lock(s->mutex);
			s->notifications.push_back({o->id, o->extension_class, what, reversed});
		}
		if (o->class_info.notification_func)
			o->class_info.notification_func(o->instance, what, reversed ? 1 : 0);
	}
}

void object_destroy_now(EngineObject *o) {
	constexpr int32_t kPredelete = 1;
	// The order matters: the notification needs the instance still alive, the instance goes next,
	// then the id leaves the table, and the binding's free callback still receives a valid o
	// before the delete.
	object_notify(o, kPredelete, true);
	if (o->instance && o->class_info.free_instance_func) {
		if (EngineHost::State *s = current_state()) {
			std::lock_guard<std::mutex> lock(s->mutex);
			s->frees.push_back({o->id, o->extension_class, o->instance});
		}
		o->class_info.free_instance_func(o->class_info.class_userdata, o->instance);
	}
	if (EngineHost::State *s = current_state()) {
		std::lock_guard<std::mutex> lock(s->mutex);
		s->objects.erase(o->id);
	}
	if (o->has_binding && o->binding_free)
		o->binding_free(o->binding_token, o, o->binding);
	delete o;
}

// An extension class's text callback has the last word: the engine takes what it wrote and
// never looks at r_is_valid.
std::u32string object_text(EngineObject *o) {
	if (o->instance && o->class_info.to_string_func) {
		GDExtensionBool valid = 0;
		alignas(void *) unsigned char text[sizeof(void *)];
		// The callback writes into a string that already exists, so one that writes nothing yields
		// empty text and not the fallback form below.
		string_new(text, {});
		o->class_info.to_string_func(o->instance, &valid, text);
		std::u32string result = string_text(text);
		string_destroy(text);
		return result;
	}
	// The id prints as signed, so RefCounted ids come out negative: 0x8000000001000001 reads
	// -9223372036837998591.
	return from_utf8(("<" + o->class_name() + "#" + std::to_string(static_cast<int64_t>(o->id)) + ">").c_str(), -1);
}

// ---- the public handle ---------------------------------------------------------------------------
Object Object::from_engine(GDExtensionObjectPtr object) {
	Object h;
	if (object) {
		h.object_ = static_cast<EngineObject *>(object);
		object_init_reference(h.object_);
	}
	return h;
}

Object::Object(const Object &other) : object_(other.object_) {
	if (object_)
		object_reference(object_);
}

Object::Object(Object &&other) noexcept : object_(other.object_) { other.object_ = nullptr; }

Object &Object::operator=(const Object &other) {
	if (this != &other) {
		// The temporary takes its reference before the old object loses one; the old object is
		// released when the temporary goes out of scope.
		Object copy(other);
		std::swap(object_, copy.object_);
	}
	return *this;
}

Object &Object::operator=(Object &&other) noexcept {
	if (this != &other) {
		reset();
		std::swap(object_, other.object_);
	}
	return *this;
}

Object::~Object() { reset(); }

void Object::reset() {
	// The handle is emptied before the release, which can run extension callbacks and destroy the
	// object; code that reaches this handle meanwhile finds it empty.
	EngineObject *o = object_;
	object_ = nullptr;
	if (o)
		object_release(o);
}

GDExtensionObjectPtr Object::engine_object() const { return object_; }
GDExtensionClassInstancePtr Object::instance() const { return object_ ? object_->instance : nullptr; }
uint64_t Object::id() const { return object_ ? object_->id : 0; }
std::string Object::class_name() const { return object_ ? object_->class_name() : std::string(); }
int Object::reference_count() const { return object_ ? static_cast<int>(object_->refcount.load()) : 0; }

} // namespace host
