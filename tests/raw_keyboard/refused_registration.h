#pragma once
// A Windows that refuses the library's Raw Input registrations: while an object of this class
// lives, the loaded library's import of RegisterRawInputDevices answers failure, as Windows does
// for a registration it rejects. The test process's own calls still reach Windows.
namespace raw_keyboard_test {

class RefusedRegistration {
public:
	RefusedRegistration();
	~RefusedRegistration();
	RefusedRegistration(const RefusedRegistration &) = delete;
	RefusedRegistration &operator=(const RefusedRegistration &) = delete;

	bool active() const { return slot != nullptr; } // the library's import was found and replaced
	static int refusals(); // registrations refused since the process started

private:
	void **slot = nullptr;
	void *original = nullptr;
};

} // namespace raw_keyboard_test
