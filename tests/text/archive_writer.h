// Archives and compressed files of our own making, for the tests and the
// fuzzers' seeds: tar (pax) or zip with members of every kind, or one text
// compressed on its own.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <vector>

namespace lexicard::testing {

enum class Filter { kNone, kGzip, kBzip2, kXz, kZstd };
enum class Container { kTar, kZip, kRaw };

struct Member {
    std::string name;
    std::string bytes;
    enum Kind { kFile, kFolder, kLink } kind = kFile;  // a link's target in `bytes`
};

// Writes the archive to `path`; false when libarchive refuses. A raw one
// holds the first member alone. `options` are libarchive's
// ("zip:compression=store"); with `zipPassphrase`, a zip's members are
// encrypted.
inline bool WriteArchive(const std::string& path, Container container, Filter filter,
                         const std::vector<Member>& members, const std::string& options = {},
                         const std::string& zipPassphrase = {}) {
    archive* a = archive_write_new();
    bool ok = true;
    switch (filter) {
        case Filter::kNone:
            break;
        case Filter::kGzip:
            // No time in the header: the same members give the same bytes.
            ok = archive_write_add_filter_gzip(a) == ARCHIVE_OK &&
                 archive_write_set_filter_option(a, "gzip", "timestamp", nullptr) == ARCHIVE_OK;
            break;
        case Filter::kBzip2:
            ok = archive_write_add_filter_bzip2(a) == ARCHIVE_OK;
            break;
        case Filter::kXz:
            ok = archive_write_add_filter_xz(a) == ARCHIVE_OK;
            break;
        case Filter::kZstd:
            ok = archive_write_add_filter_zstd(a) == ARCHIVE_OK;
            break;
    }
    switch (container) {
        case Container::kTar:
            ok = ok && archive_write_set_format_pax_restricted(a) == ARCHIVE_OK;
            break;
        case Container::kZip:
            ok = ok && archive_write_set_format_zip(a) == ARCHIVE_OK;
            if (ok && !zipPassphrase.empty()) {
                ok = archive_write_set_options(a, "zip:encryption=zipcrypt") == ARCHIVE_OK &&
                     archive_write_set_passphrase(a, zipPassphrase.c_str()) == ARCHIVE_OK;
            }
            break;
        case Container::kRaw:
            ok = ok && archive_write_set_format_raw(a) == ARCHIVE_OK;
            break;
    }
    if (ok && !options.empty()) ok = archive_write_set_options(a, options.c_str()) == ARCHIVE_OK;
    // Small archives are written as they are, not padded to 10 KiB blocks.
    ok = ok && archive_write_set_bytes_in_last_block(a, 1) == ARCHIVE_OK &&
         archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
    for (const Member& m : members) {
        if (!ok) break;
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_mtime(e, 1700000000, 0);
        if (m.kind == Member::kFolder) {
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
        } else if (m.kind == Member::kLink) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0777);
            archive_entry_set_symlink(e, m.bytes.c_str());
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_size(e, static_cast<la_int64_t>(m.bytes.size()));
        }
        ok = archive_write_header(a, e) == ARCHIVE_OK;
        if (ok && m.kind == Member::kFile && !m.bytes.empty()) {
            ok = archive_write_data(a, m.bytes.data(), m.bytes.size()) ==
                 static_cast<la_ssize_t>(m.bytes.size());
        }
        archive_entry_free(e);
        if (container == Container::kRaw) break;
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

}  // namespace lexicard::testing
