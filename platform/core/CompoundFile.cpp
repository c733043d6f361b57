/*
 * Builds and reads compound-file images through libgsf that hold the single "Contents" stream,
 * either in memory or on disk. writeContents makes the image in a memory output, and
 * writeContentsFile puts that image on disk through a temporary file. readContents opens an
 * in-memory image, and readContentsFile loads a whole file and passes it to readContents. GRef
 * releases each GObject when its scope ends, so every early return drops whatever was made so far,
 * and the reads leave contents empty unless the result is Ok.
 */
#include "platform/core/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <fstream>
#include <system_error>
#include <unistd.h>

namespace compound {
namespace {

// Drops a GObject reference at scope end.
template <class T>
struct GRef {
    T* p = nullptr;
    explicit GRef(T* q) : p(q) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    // Copying is deleted so that no two GRefs unref the same object.
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
};

// Damaged files make the library log criticals on the standard error stream, which is our error
// log; the reader's own result says what went wrong.
void quietLibraryLog()
{
    // A function-local static runs this lambda once per process, so the handlers are set on the
    // first read only.
    static const bool once = [] {
        const auto ignore = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {};
        for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:utils"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                              ignore, nullptr);
        return true;
    }();
    (void)once;
}

// The files a test or a reader hands in can be large; a stream never claims more than this.
constexpr gsf_off_t kMaxStreamBytes = gsf_off_t(1) << 31;

}  // namespace

bool writeContents(const std::string& contents, std::string& image)
{
    GRef<GsfOutput> memory(gsf_output_memory_new());
    GRef<GsfOutfile> storage(gsf_outfile_msole_new(memory.p));
    if (!storage.p)
        return false;
    // ok gathers every step's result, so both closes still run after a failed write.
    bool ok = false;
    {
        // The stream lives in its own scope, so it is closed and released before the storage is
        // closed; the storage's close then finishes the image in memory.
        GRef<GsfOutput> stream(gsf_outfile_new_child(storage.p, kContentsStream, FALSE));
        if (!stream.p)
            return false;
        ok = gsf_output_write(stream.p, contents.size(), reinterpret_cast<const guint8*>(contents.data()));
        ok = gsf_output_close(stream.p) && ok;
    }
    ok = gsf_output_close(GSF_OUTPUT(storage.p)) && ok;
    if (!ok)
        return false;
    // The bytes are taken only after the storage has been closed, since that close is what
    // finishes the image.
    GsfOutputMemory* out = GSF_OUTPUT_MEMORY(memory.p);
    const guint8* bytes = gsf_output_memory_get_bytes(out);
    const gsf_off_t size = gsf_output_size(memory.p);
    image.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return true;
}

bool writeContentsFile(const std::filesystem::path& path, const std::string& contents)
{
    std::string image;
    if (!writeContents(contents, image))
        return false;
    // The temporary file sits beside the target with ".part" and the process id added, e.g.
    // "q.qst.part1234", so rename can replace the target in one step.
    std::filesystem::path temp = path;
    temp += ".part" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            return false;
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        out.close();
        // A failed write or close leaves the stream bad; the partial temporary file is removed and
        // the target is left as it was.
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    // If rename fails, the old file remains and the temporary file is removed.
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

ReadStatus readContents(const std::string& image, std::string& contents)
{
    quietLibraryLog();
    // Cleared first, so every result other than Ok leaves contents empty.
    contents.clear();
    // FALSE tells libgsf not to free the bytes, which stay owned by image for the whole call.
    GRef<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(image.data()),
                                              static_cast<gsf_off_t>(image.size()), FALSE));
    if (!input.p)
        return ReadStatus::NotCompound;
    GError* error = nullptr;
    GRef<GsfInfile> storage(gsf_infile_msole_new(input.p, &error));
    // A failed open may still set an error; it is freed here, and only a null storage decides the
    // status.
    if (error)
        g_error_free(error);
    if (!storage.p)
        return ReadStatus::NotCompound;
    GRef<GsfInput> stream(gsf_infile_child_by_name(storage.p, kContentsStream));
    if (!stream.p)
        return ReadStatus::NoContents;
    if (GSF_IS_INFILE(stream.p) && gsf_infile_num_children(GSF_INFILE(stream.p)) >= 0)
        return ReadStatus::NoContents;  // a storage of that name, not a stream
    const gsf_off_t size = gsf_input_size(stream.p);
    // The stream's sectors lie in the image, so it can never be larger than the image.
    if (size < 0 || size > kMaxStreamBytes || size > static_cast<gsf_off_t>(image.size()))
        return ReadStatus::ReadFailed;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A zero-length stream skips the read and yields Ok with empty contents.
    if (size > 0 && !gsf_input_read(stream.p, static_cast<size_t>(size), reinterpret_cast<guint8*>(&bytes[0])))
        return ReadStatus::ReadFailed;
    // The swap happens only after a full read, so any failure above leaves contents empty.
    contents.swap(bytes);
    return ReadStatus::Ok;
}

ReadStatus readContentsFile(const std::filesystem::path& path, std::string& contents)
{
    contents.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return ReadStatus::ReadFailed;
    const auto size = std::filesystem::file_size(path, ec);
    // A file larger than the stream cap is refused before any of it is read.
    if (ec || size > static_cast<std::uintmax_t>(kMaxStreamBytes))
        return ReadStatus::ReadFailed;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return ReadStatus::ReadFailed;
    std::string image(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(&image[0], static_cast<std::streamsize>(size)))
        return ReadStatus::ReadFailed;
    return readContents(image, contents);
}

}  // namespace compound
