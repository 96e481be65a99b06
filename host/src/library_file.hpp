#pragma once
// A shared library opened by path: dlopen on Linux, LoadLibraryW on Windows.
#include <string>

namespace host {

class LibraryFile {
public:
	LibraryFile() = default;
	LibraryFile(const LibraryFile &) = delete;
	LibraryFile &operator=(const LibraryFile &) = delete;
	~LibraryFile() { close(); }

	// With private_copy the file is copied beside itself under a name of this process's own and
	// that copy is opened, so its state is fresh even when the original is loaded already.
	bool open(const std::string &path, bool private_copy, std::string *error);
	void *symbol(const char *name) const;
	void close();
	bool is_open() const { return handle_ != nullptr; }
	const std::string &path() const { return path_; }

private:
	void *handle_ = nullptr;
	std::string path_; // as asked for
	std::string copy_; // the private copy, removed after closing
};

} // namespace host
