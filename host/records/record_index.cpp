/*
 * Keeps the record index as one binary file. serialise() writes the layout header, the grid keys
 * and every entry, then a checksum. load() accepts the file only when the checksum, magic line,
 * layout version and grid keys all match and the entries end exactly at the checksum. Writer and
 * Reader share one encoding: eight-byte little-endian numbers, and texts as a length followed by
 * their bytes. store() and retainOnly() change the entries in memory and set changed_, and
 * saveIfChanged() writes them back through platform::writeFileAtomically.
 */
#include "host/records/record_index.h"

#include "host/records/browser_columns.h"
#include "platform/file_io.h"

#include <algorithm>
#include <unordered_set>

namespace vamo::records {
namespace {

// The layout of the file: the magic line, the layout version, the grid keys the summaries hold, the
// entries, and an FNV-1a checksum of everything before it. Numbers are little-endian.
constexpr std::string_view magic = "vamodesk record index\n";
constexpr std::uint32_t layoutVersion = 1;

// FNV-1a over the bytes: each byte is XORed into the hash before the multiply. Bytes are read as
// unsigned so values above 0x7f do not sign-extend.
std::uint64_t checksum(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

class Writer {
public:
    void bytes(std::string_view data) { out_.append(data); }
    void number(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            // Lowest byte first: 1 is written as 01 followed by seven zero bytes.
            out_.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    }
    void text(std::string_view value) {
        number(value.size());
        out_.append(value);
    }
    std::string finish() {
        // The checksum covers everything written before it and is itself the last eight bytes,
        // which load() splits off.
        number(checksum(out_));
        return std::move(out_);
    }

private:
    std::string out_;
};

// Reads what Writer wrote; every read fails cleanly at the end of the data.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    bool bytes(std::string_view expected) {
        if (data_.substr(0, expected.size()) != expected) {
            return false;
        }
        data_.remove_prefix(expected.size());
        return true;
    }
    bool number(std::uint64_t& value) {
        if (data_.size() < 8) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 8; ++i) {
            value |=
                static_cast<std::uint64_t>(static_cast<unsigned char>(data_[static_cast<std::size_t>(i)]))
                << (8 * i);
        }
        data_.remove_prefix(8);
        return true;
    }
    bool number(std::int64_t& value) {
        std::uint64_t raw = 0;
        if (!number(raw)) {
            return false;
        }
        value = static_cast<std::int64_t>(raw);
        return true;
    }
    bool text(std::string& value) {
        std::uint64_t length = 0;
        // Comparing the length with what is left refuses a damaged length, which substr would
        // otherwise clamp to a shorter text.
        if (!number(length) || length > data_.size()) {
            return false;
        }
        value.assign(data_.substr(0, length));
        data_.remove_prefix(length);
        return true;
    }
    bool atEnd() const { return data_.empty(); }

private:
    std::string_view data_;
};

} // namespace

std::filesystem::path RecordIndex::pathFor(const std::filesystem::path& outputFolder) {
    // No record prefix and no ".mdb": the browser never takes it for a group file.
    return outputFolder / ".vamodesk-record-index";
}

RecordIndex::RecordIndex(std::filesystem::path file, std::int64_t settleNs)
    : file_(std::move(file)),
      settleNs_(settleNs) {
    load();
}

const GroupSummary* RecordIndex::find(const std::string& name, const platform::FileIdentity& identity) const {
    const auto entry = entries_.find(name);
    // An unsettled entry is never used, even with a matching identity, so its file is read again
    // by the next query.
    if (entry == entries_.end() || !entry->second.settled || entry->second.identity != identity) {
        return nullptr;
    }
    return &entry->second.summary;
}

void RecordIndex::store(const std::string& name, const platform::FileIdentity& identity, GroupSummary summary,
                        std::int64_t readStartNs) {
    // An entry whose file may change without a new identity is read again next time.
    const bool settled = platform::identitySettled(identity, readStartNs, settleNs_);
    entries_[name] = Entry{identity, settled, std::move(summary)};
    changed_ = true;
}

void RecordIndex::retainOnly(const std::vector<std::string>& present) {
    // The views point into `present`, which outlives the set.
    const std::unordered_set<std::string_view> names(present.begin(), present.end());
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (names.count(entry->first) == 0) {
            entry = entries_.erase(entry);
            changed_ = true;
        } else {
            ++entry;
        }
    }
}

void RecordIndex::saveIfChanged() {
    if (!changed_) {
        return;
    }
    platform::writeFileAtomically(file_, serialise());
    // This is cleared only after the write succeeds, so a failed save is tried again by the next
    // call.
    changed_ = false;
}

std::string RecordIndex::serialise() const {
    Writer out;
    out.bytes(magic);
    out.number(layoutVersion);
    const auto& keys = gridKeys();
    out.number(keys.size());
    for (const auto key : keys) {
        out.text(key);
    }
    out.number(entries_.size());
    for (const auto& [name, entry] : entries_) {
        out.text(name);
        out.number(entry.identity.size);
        out.number(static_cast<std::uint64_t>(entry.identity.modifiedNs));
        out.number(static_cast<std::uint64_t>(entry.identity.changedNs));
        out.number(entry.identity.device);
        out.number(entry.identity.inode);
        // Flags are stored as full eight-byte numbers; load() takes only 1 as true.
        out.number(entry.settled ? 1 : 0);
        out.number(entry.summary.hasTestSet ? 1 : 0);
        // Values carry no count of their own: load() reads back one per grid key written above.
        for (const auto& value : entry.summary.values) {
            out.text(value);
        }
    }
    return out.finish();
}

void RecordIndex::load() {
    std::optional<std::string> data;
    try {
        data = platform::readFileIfExists(file_);
    } catch (const std::exception&) {
        return;
    }
    // Every early return leaves entries_ empty, so the index starts empty and the next query
    // rebuilds it. Eight bytes are the least that can hold the checksum.
    if (!data || data->size() < 8) {
        return;
    }
    const std::string_view body(data->data(), data->size() - 8);
    std::uint64_t stored = 0;
    if (!Reader(std::string_view(*data).substr(body.size())).number(stored) || stored != checksum(body)) {
        return;
    }
    Reader in(body);
    std::uint64_t version = 0;
    std::uint64_t keyCount = 0;
    const auto& keys = gridKeys();
    if (!in.bytes(magic) || !in.number(version) || version != layoutVersion || !in.number(keyCount)
        || keyCount != keys.size()) {
        return;
    }
    for (const auto key : keys) {
        std::string storedKey;
        if (!in.text(storedKey) || storedKey != key) {
            return;
        }
    }
    std::uint64_t count = 0;
    if (!in.number(count)) {
        return;
    }
    std::unordered_map<std::string, Entry> entries;
    // Each entry takes at least 64 bytes: an eight-byte name length, five identity numbers and two
    // flags. Dividing by 64 caps the reservation a damaged count could otherwise demand.
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, body.size() / 64)));
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name;
        Entry entry;
        std::uint64_t settled = 0;
        std::uint64_t hasTestSet = 0;
        if (!in.text(name) || !in.number(entry.identity.size) || !in.number(entry.identity.modifiedNs)
            || !in.number(entry.identity.changedNs) || !in.number(entry.identity.device)
            || !in.number(entry.identity.inode) || !in.number(settled) || !in.number(hasTestSet)) {
            return;
        }
        entry.settled = settled == 1;
        entry.summary.hasTestSet = hasTestSet == 1;
        entry.summary.values.resize(keys.size());
        for (auto& value : entry.summary.values) {
            if (!in.text(value)) {
                return;
            }
        }
        entries.emplace(std::move(name), std::move(entry));
    }
    // Trailing bytes after the last entry reject the whole file; the entries are taken only once
    // everything has been read.
    if (in.atEnd()) {
        entries_ = std::move(entries);
    }
}

} // namespace vamo::records
