// Both roads of a script call, for three signature shapes, as the engine makes them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/engine_host.hpp"

namespace {
using host::Value;

// Set by main after loading and initialising, then read by method(). It points at a local of main,
// so benchmarks may run only while main is still in its run step.
host::EngineHost *engine = nullptr;

struct Method {
	const host::MethodDeclaration *declared = nullptr;
	host::Object object; // empty for static methods
	// Static methods keep an empty object, so both roads pass a null instance for them.
	GDExtensionClassInstancePtr instance() const { return object ? object.instance() : nullptr; }
};

Method method(const char *cls, const char *name, bool is_static) {
	Method m;
	m.declared = engine->find_method(cls, name);
	if (m.declared == nullptr) {
		std::fprintf(stderr, "%s::%s is not declared\n", cls, name);
		std::exit(1);
	}
	if (!is_static) {
		m.object = engine->create(cls);
	}
	return m;
}

// The pointers are gathered once and refer into args, so args must outlive the loop. The callers'
// temporary vectors do, since they live until the call returns.
void variant_road(benchmark::State &state, const Method &m, const std::vector<Value> &args) {
	std::vector<GDExtensionConstVariantPtr> pointers;
	for (const Value &v : args) {
		pointers.push_back(v.variant());
	}
	for (auto _ : state) {
		// Built afresh in each pass, so creating and destroying the result counts towards this
		// road's time.
		Value result;
		GDExtensionCallError error{ GDEXTENSION_CALL_OK, 0, 0 };
		m.declared->call_func(m.declared->userdata, m.instance(), pointers.data(), GDExtensionInt(pointers.size()),
				result.variant(), &error);
		benchmark::DoNotOptimize(result);
	}
}

// Nothing here checks or converts. The caller must supply one pointer per declared argument, each
// to storage of the width the callee reads, and a result slot that is reused over all passes.
void pointer_road(benchmark::State &state, const Method &m, const std::vector<GDExtensionConstTypePtr> &args, void *result) {
	for (auto _ : state) {
		m.declared->ptrcall_func(m.declared->userdata, m.instance(), args.data(), result);
		// Makes the compiler assume memory is read here, so writes through result cannot be
		// dropped.
		benchmark::ClobberMemory();
	}
}

// No arguments, a float result.
void NoArguments_Variant(benchmark::State &state) {
	const Method m = method("OpenALBackend", "master_gain_db", false);
	variant_road(state, m, {});
}
void NoArguments_Pointer(benchmark::State &state) {
	const Method m = method("OpenALBackend", "master_gain_db", false);
	double result = 0.0;
	pointer_road(state, m, {}, &result);
}

// play: int, Vector3, float, float, bool; an int result. The backend is not initialised, so the
// call also stores its failure message.
const host::Vector3 position{ 1.0f, 2.0f, 3.0f };
void Play_Variant(benchmark::State &state) {
	const Method m = method("SteamAudioBackend", "play", false);
	variant_road(state, m, { 1, Value(position), -3.0, 1.0, false });
}
void Play_Pointer(benchmark::State &state) {
	const Method m = method("SteamAudioBackend", "play", false);
	// Pointer calls carry an int as int64_t, a float as double and a bool as one byte. A narrower
	// local would be read past its end.
	const int64_t buffer = 1;
	const double gain = -3.0, pitch = 1.0;
	const uint8_t looping = 0;
	int64_t result = 0;
	pointer_road(state, m, { &buffer, &position, &gain, &pitch, &looping }, &result);
}

// voice_eq: a PackedByteArray in and out, beside int, bool and three floats.
const host::Bytes samples(256, 0x40);
void VoiceEq_Variant(benchmark::State &state) {
	const Method m = method("SteamAudioBackend", "voice_eq", true);
	variant_road(state, m, { Value(samples), 48000, false, 80.0, 3000.0, 3.0 });
}
void VoiceEq_Pointer(benchmark::State &state) {
	const Method m = method("SteamAudioBackend", "voice_eq", true);
	const Value data(samples);
	const int64_t rate = 48000;
	const uint8_t stereo = 0;
	const double highpass = 80.0, peak = 3000.0, peak_db = 3.0;
	// Holds an empty byte array from the start, because the pointer call is handed native storage
	// of that type to write its result to.
	Value result(host::Bytes{});
	pointer_road(state, m, { data.native(), &rate, &stereo, &highpass, &peak, &peak_db }, result.native());
}

BENCHMARK(NoArguments_Variant);
BENCHMARK(NoArguments_Pointer);
BENCHMARK(Play_Variant);
BENCHMARK(Play_Pointer);
BENCHMARK(VoiceEq_Variant);
BENCHMARK(VoiceEq_Pointer);
} // namespace

int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	// Declared in main so that it outlives every benchmark that reaches it through the global
	// pointer.
	host::EngineHost host_engine;
	if (!host_engine.load()) {
		std::fprintf(stderr, "%s\n", host_engine.load_error().c_str());
		return 1;
	}
	host_engine.initialize_all();
	engine = &host_engine;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
