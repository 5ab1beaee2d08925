/*
 * Loads shared libraries with dlopen and, if poisoning was on at load time, records the page
 * ranges of the library's loadable segments. The destructor closes the handle. If no other handle
 * still holds the library, it then maps inaccessible anonymous pages over each recorded range,
 * never replacing a mapping already there. The poison switch is a process-wide atomic read only in
 * load, so a change affects only libraries loaded afterwards.
 */
#include "platform/dynamic_library.h"

#include <atomic>
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vamo::platform {

namespace {

std::atomic<bool> poisonOnUnload{false};

struct SegmentSearch {
    ElfW(Addr) base = 0;
    std::vector<std::pair<std::uintptr_t, std::size_t>> ranges;
};

// The page-aligned address ranges of the loaded segments of the object whose load base is `base`.
int collectSegments(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<SegmentSearch*>(data);
    // dl_iterate_phdr visits every loaded object; only the one whose load base equals the link
    // map's l_addr is used, and returning 1 ends the walk there.
    if (info->dlpi_addr != search->base) {
        return 0;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || header.p_memsz == 0) {
            continue;
        }
        // Start is rounded down and end up to a page boundary, e.g. with 4096-byte pages a segment
        // at 0x1100 of size 0x100 covers 0x1000 to 0x2000.
        const std::uintptr_t start = (info->dlpi_addr + header.p_vaddr) & ~(page - 1);
        const std::uintptr_t end =
            (info->dlpi_addr + header.p_vaddr + header.p_memsz + page - 1) & ~(page - 1);
        search->ranges.emplace_back(start, end - start);
    }
    return 1;
}

} // namespace

void DynamicLibrary::setPoisonOnUnload(bool poison) {
    poisonOnUnload = poison;
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::load(const std::filesystem::path& path, std::string* error) {
    // RTLD_LOCAL keeps the exports of one plug-in from resolving calls of the next one.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr) {
            const char* text = ::dlerror();
            *error = text != nullptr ? text : "cannot load " + path.string();
        }
        return nullptr;
    }
    std::vector<Range> ranges;
    link_map* map = nullptr;
    // Ranges are recorded only when poisoning is on at this moment; otherwise they stay empty and
    // the destructor only closes the handle.
    if (poisonOnUnload && ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) {
        SegmentSearch search{map->l_addr, {}};
        ::dl_iterate_phdr(collectSegments, &search);
        for (const auto& [start, length] : search.ranges) {
            ranges.push_back({start, length});
        }
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, path, std::move(ranges)));
}

DynamicLibrary::~DynamicLibrary() {
    ::dlclose(handle_);
    if (ranges_.empty()) {
        return;
    }
    // Still loaded through another handle: nothing was unmapped.
    if (void* again = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        ::dlclose(again);
        return;
    }
    for (const Range& range : ranges_) {
        void* wanted = reinterpret_cast<void*>(range.start);
        // MAP_FIXED_NOREPLACE fails rather than overwrite an existing mapping, so memory that
        // something else has since mapped there is left intact and that range goes unpoisoned.
        void* mapped =
            ::mmap(wanted, range.length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (mapped != MAP_FAILED && mapped != wanted) {
            ::munmap(mapped, range.length); // an old kernel placed it elsewhere: nothing to poison
        }
    }
}

void* DynamicLibrary::symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

void* mainProgramSymbol(const char* name) {
    // dlopen(nullptr) gives a handle to the main program, which the later dlclose never unloads.
    void* self = ::dlopen(nullptr, RTLD_NOW);
    if (self == nullptr) {
        return nullptr;
    }
    void* address = ::dlsym(self, name);
    ::dlclose(self);
    return address;
}

std::string librarySuffix() {
#ifdef _WIN32
    // Only the suffix is returned, e.g. ".so"; the base name is not part of the result.
    return ".dll";
#else
    return ".so";
#endif
}

} // namespace vamo::platform
