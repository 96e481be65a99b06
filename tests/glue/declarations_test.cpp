// What the engine received for every script method: compared field by field with the method table.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "loaded_library.hpp"
#include "method_table.hpp"

namespace {
using namespace glue_table;

// Adds nothing to LoadedLibrary; it gives these tests their own suite name and access to engine().
class Declarations : public test_support::LoadedLibrary {};

// Checks a return value or argument record that carries only a type and a name: no class, no hint,
// and the same usage flags in each case. Return records are passed an empty name.
void expect_plain_record(const host::PropertyRecord &record, unsigned type, const std::string &name) {
	EXPECT_EQ(record.type, type);
	EXPECT_EQ(record.name, name);
	EXPECT_EQ(record.class_name, "");
	EXPECT_EQ(record.hint, 0u);
	EXPECT_EQ(record.hint_string, "");
	EXPECT_EQ(record.usage, 6u);
}

TEST_F(Declarations, ClassesRegisterInOrderWithTheirMethodCounts) {
	// Compares whole sequences, so a class registered in another order fails even if the set of
	// names is the same.
	EXPECT_EQ(engine().class_names(), class_order());
	const std::map<std::string, size_t> counts = {
		{ "BelvarundAudioNative", 4 }, { "OpenALBackend", 26 }, { "SteamAudioBackend", 31 }, { "ScreenReader", 8 }, { "RawKeyboard", 5 }
	};
	size_t total = 0;
	for (const auto &entry : counts) {
		EXPECT_EQ(engine().methods(entry.first).size(), entry.second) << entry.first;
		total += engine().methods(entry.first).size();
	}
	// The sum 4 + 26 + 31 + 8 + 5 agrees with the table's four kinds, 24 + 17 + 30 + 3.
	EXPECT_EQ(total, 74u);
}

// Guards the table itself: 24 without result, 17 with, 30 const, 3 static.
TEST_F(Declarations, TableHoldsTheFourKindsInTheirNumbers) {
	int plain = 0, with_result = 0, constant = 0, statics = 0;
	for (const Method &m : all_methods()) {
		// Each comparison adds 0 or 1. Const and static methods are counted whether or not they
		// have a result.
		plain += m.flags == NORMAL && m.result == NONE;
		with_result += m.flags == NORMAL && m.result != NONE;
		constant += m.flags == CONST;
		statics += m.flags == STATIC;
	}
	EXPECT_EQ(plain, 24);
	EXPECT_EQ(with_result, 17);
	EXPECT_EQ(constant, 30);
	EXPECT_EQ(statics, 3);
}

TEST_F(Declarations, EveryMethodIsDeclaredAsTheTableSays) {
	std::map<std::string, int> position;
	for (const Method &expected : all_methods()) {
		// Counts separately for each class: its first table row gets 0, the next 1. The rows of a
		// class must therefore stand in registration order.
		const int order = position[expected.class_name]++;
		SCOPED_TRACE(std::string(expected.class_name) + "::" + expected.name);
		const std::vector<host::MethodDeclaration> declared = engine().methods(expected.class_name);
		// Has to be an ASSERT, because the next line indexes with this position.
		ASSERT_LT(size_t(order), declared.size());
		const host::MethodDeclaration &d = declared[size_t(order)];

		EXPECT_EQ(d.class_name, expected.class_name);
		EXPECT_EQ(d.name, expected.name);
		EXPECT_EQ(d.order, order);
		EXPECT_EQ(d.flags, expected.flags);
		EXPECT_EQ(d.has_return, expected.result != NONE);
		// Checked for methods without a result too; their record must then have the type NONE.
		expect_plain_record(d.return_info, expected.result, "");
		EXPECT_EQ(d.return_metadata, metadata_of(expected.result));
		EXPECT_EQ(d.default_count, 0u);
		EXPECT_TRUE(d.defaults.empty());
		// Stops the test on a mismatch, since the loop below indexes both lists with one counter.
		ASSERT_EQ(d.arguments.size(), expected.arguments.size());
		for (size_t i = 0; i < expected.arguments.size(); i++) {
			SCOPED_TRACE(expected.arguments[i].name);
			expect_plain_record(d.arguments[i].info, expected.arguments[i].type, expected.arguments[i].name);
			EXPECT_EQ(d.arguments[i].metadata, metadata_of(expected.arguments[i].type));
		}
		EXPECT_NE(d.call_func, nullptr);
		EXPECT_NE(d.ptrcall_func, nullptr);
		EXPECT_NE(d.userdata, nullptr);
	}
}

// Each method has a binding object of its own, also where two classes share a shape.
TEST_F(Declarations, NoTwoMethodsShareABindingObject) {
	std::map<void *, std::string> owners;
	for (const std::string &cls : class_order()) {
		for (const host::MethodDeclaration &d : engine().methods(cls)) {
			// emplace leaves an existing entry alone, so on a clash the iterator points to the
			// method that registered the pointer first, and the message can name both.
			const auto inserted = owners.emplace(d.userdata, cls + "::" + d.name);
			EXPECT_TRUE(inserted.second) << cls << "::" << d.name << " shares with " << inserted.first->second;
		}
	}
}
} // namespace
