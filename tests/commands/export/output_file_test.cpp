#include "commands/export/output_file.h"

#include "export_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace velmora {

namespace {
using export_::OutputFile;

// Bytes that differ at every offset from those of another seed, so a page of one file
// showing through in the other cannot go unseen.
std::string distinct_bytes(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + static_cast<size_t>(seed));
    return bytes;
}

// On disk, so that the replacing file's release of its cached pages really drops them and
// a later read comes from the disk.
void write_to_disk(const fs::path& path, const std::string& bytes) {
    files::write(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fdatasync(fd), 0);
    ::close(fd);
}

// How many pages of a file the system holds in memory.
size_t cached_pages(const fs::path& path) {
    const size_t size = fs::file_size(path), page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    std::vector<unsigned char> cached((size + page - 1) / page);
    EXPECT_EQ(::mincore(view, size, cached.data()), 0);
    ::munmap(view, size);
    return static_cast<size_t>(std::count_if(cached.begin(), cached.end(), [](unsigned char c) { return c & 1; }));
}

// Whether a file's cached pages are a copy of what is on a disk: on a memory file system
// they are the file itself and are never given back.
bool backed_by_disk(const fs::path& dir) {
    struct statfs fs_info {};
    if (::statfs(dir.c_str(), &fs_info) != 0) return false;
    return fs_info.f_type != TMPFS_MAGIC && fs_info.f_type != RAMFS_MAGIC;
}

class OutputFileReplacing : public ExportFixture {};

// An earlier file larger than a step in which its memory is given back, also known by a second
// name, is replaced by new content written in each way a writer may. Its cached pages are gone
// once the new content is written (it is never read again); when the writer stops before
// committing, as a failed or cancelled export does, it is whole all the same. Either way no
// temporary file stays, and the second name keeps the earlier bytes.
TEST_F(OutputFileReplacing, TheEarlierFileGoesOnlyWhenTheNewOneIsComplete) {
    constexpr size_t kEarlier = (5u << 20) + 3, kPiece = 1u << 20;
    const std::string earlier = distinct_bytes(kEarlier, 1);
    struct Case {
        const char* name;
        size_t size;
        std::function<void(OutputFile&, const std::string& bytes, const fs::path& source)> write;
    } cases[] = {
        {"appended in pieces", kEarlier - 5,
         [](OutputFile& out, const std::string& bytes, const fs::path&) {
             for (size_t at = 0; at < bytes.size(); at += kPiece) out.write(std::string_view(bytes).substr(at, kPiece));
         }},
        {"written at offsets, the header last", kEarlier + kPiece,
         [](OutputFile& out, const std::string& bytes, const fs::path&) {
             for (size_t at = 100; at < bytes.size(); at += kPiece)
                 out.write_at(at, std::string_view(bytes).substr(at, kPiece));
             out.write_at(0, std::string_view(bytes).substr(0, 100));
         }},
        {"copied from a file", kEarlier / 3,
         [](OutputFile& out, const std::string&, const fs::path& source) {
             const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_GE(in, 0);
             out.copy_from(in, source);
             ::close(in);
         }},
    };
    for (const auto& c : cases) {
        for (const bool complete : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (complete ? ", committed" : ", abandoned"));
            TempDir dir, elsewhere;
            const fs::path dest = dir / "film.vmpkg", source = elsewhere / "source.bin";
            write_to_disk(dest, earlier);
            fs::create_hard_link(dest, dir / "second-name");
            const std::string replacement = distinct_bytes(c.size, 2);
            files::write(source, replacement);
            ASSERT_GT(cached_pages(dest), 0u);
            {
                OutputFile out(dest);
                c.write(out, replacement, source);
                if (backed_by_disk(dir.path()))
                    EXPECT_EQ(cached_pages(dest), 0u) << "the earlier file's memory is given back";
                if (complete) out.commit();
            }
            EXPECT_TRUE(files::read(dest) == (complete ? replacement : earlier));
            EXPECT_TRUE(files::read(dir / "second-name") == earlier);
            EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"film.vmpkg", "second-name"}));
        }
    }
}
}  // namespace

}  // namespace velmora
