#pragma once
#include <cstdint>

#include "gdextension/engine_interface.h"

namespace godot {
namespace internal {
// Methods of the engine's Object class that the binding layer calls, looked up once by hash.
GDExtensionMethodBindPtr object_notification_method();
GDExtensionMethodBindPtr object_get_class_method();
GDExtensionMethodBindPtr object_get_instance_id_method();
} // namespace internal
} // namespace godot
