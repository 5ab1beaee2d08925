#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vamo::platform {

// A loaded shared library. Unloaded by the destructor.
class DynamicLibrary {
public:
    // Loads the library at `path`; returns null and sets `error` when it cannot be loaded.
    [[nodiscard]] static std::unique_ptr<DynamicLibrary> load(const std::filesystem::path& path,
                                                              std::string* error = nullptr);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported symbol, or null when the library does not export it.
    void* symbol(const char* name) const;

    template <typename Function>
    Function* function(const char* name) const {
        return reinterpret_cast<Function*>(symbol(name));
    }

    const std::filesystem::path& path() const { return path_; }

    // With poisoning on, a library that is really unloaded leaves its former address range mapped
    // inaccessible, so that anything still pointing into its code or static data (a string, a font
    // family, a function) faults at its first use instead of reading whatever a later library put there.
    // A diagnostic for tests and support; off by default.
    static void setPoisonOnUnload(bool poison);

private:
    struct Range {
        std::uintptr_t start = 0;
        std::size_t length = 0;
    };
    DynamicLibrary(void* handle, std::filesystem::path path, std::vector<Range> ranges)
        : handle_(handle),
          path_(std::move(path)),
          ranges_(std::move(ranges)) {}
    void* handle_;
    std::filesystem::path path_;
    std::vector<Range> ranges_; // the loaded segments, kept only while poisoning is on
};

// The address of a symbol exported by the running program itself (for example a host callback), or null.
void* mainProgramSymbol(const char* name);

// The platform's file name of a library with the given base name: "conccomp" -> "conccomp.so".
std::string librarySuffix();

} // namespace vamo::platform
