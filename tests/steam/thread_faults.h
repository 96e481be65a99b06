#pragma once
// Fault injection for the C library's thread start, in test programs linked with thread_faults.cpp
// (and exported dynamically, so that the loaded library's calls land here): lets a test make the
// system refuse new threads, as it does when it runs out of them.
namespace steam_test {

// The next p_count thread starts succeed, every later one fails with EAGAIN.
void refuse_thread_starts_after(int p_count);
void allow_thread_starts();

} // namespace steam_test
