#pragma once
// One engine host for a whole suite: the library is loaded and initialized once, as in a game.
#include <gtest/gtest.h>

#include <memory>

#include "host/engine_host.hpp"

namespace test_support {

// Base is ::testing::Test or ::testing::TestWithParam<...>. A suite that must prepare the
// process first (a device configuration, say) defines its own SetUpTestSuite and calls this one.
template <class Base>
class LoadedLibraryFor : public Base {
protected:
	static void SetUpTestSuite() {
		engine_ = std::make_unique<host::EngineHost>();
		ASSERT_TRUE(engine_->load()) << engine_->load_error();
		engine_->initialize_all();
	}
	static void TearDownTestSuite() { engine_.reset(); }

	static host::EngineHost &engine() { return *engine_; }

private:
	static inline std::unique_ptr<host::EngineHost> engine_;
};

using LoadedLibrary = LoadedLibraryFor<::testing::Test>;
template <class Param>
using LoadedLibraryWithParam = LoadedLibraryFor<::testing::TestWithParam<Param>>;

} // namespace test_support
