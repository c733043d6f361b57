#include "data/FlashClip.h"

#include "data/DataCall.h"
#include "data/DbTransaction.h"
#include "data/RowIO.h"
#include "data/Rows.h"
#include "data/TextSearch.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace {

// One statement carries at most this many bytes of a clip, so that even a clip whose bytes all
// need escaping stays far below the server's packet limit.
constexpr std::size_t kChunkBytes = 4u * 1024u * 1024u;

// Reads the whole file; false when it cannot be opened or yields fewer bytes than its size.
bool readWholeFile(const std::filesystem::path& file, std::uintmax_t size, std::string& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open())
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(&bytes[0], static_cast<std::streamsize>(size)))
        return false;
    return in.gcount() == static_cast<std::streamsize>(size) || size == 0;
}

// Clip names are told apart exactly, as makeFlashClipName does: the collation alone would take
// "Brake.swf" and "brake.swf " for one clip. The plain comparison keeps the index in use.
std::string sameClipName(const std::string& clipName)
{
    const std::string name = sqlQuoted(clipName);
    return "flash_name = " + name + " AND BINARY flash_name = " + name;
}

}  // namespace

std::string makeFlashClipName(const std::string& baseName)
{
    std::vector<std::string> names;
    if (loadFlashClipNames(names) != RC_OK)
        names.clear();
    return makeUniqueName(baseName, names);
}

int loadFlashClipNames(std::vector<std::string>& names)
{
    return checkedCall([&] {
        mysqlpp::StoreQueryResult r = dbConnection().query("SELECT m.flash_name FROM flash_rec m").store();
        for (const mysqlpp::Row& row : r)
            names.emplace_back(row[0].data(), row[0].length());
        return int(RC_OK);
    });
}

int setFlashClipOleId(const std::string& clipName, int oleId)
{
    DataCallScope scope;
    pingOrCheck();
    if (clipName.empty() || oleId < 1)
        return RC_BAD_ARG;
    return guardedChecked([&] {
        const std::string same = sameClipName(clipName);
        mysqlpp::StoreQueryResult r =
            dbConnection().query("SELECT flash_id FROM flash_rec WHERE " + same).store();
        if (r.num_rows() == 0)
            return int(RC_NOT_FOUND);
        execStatement("UPDATE flash_rec SET ole_id = " + sqlNumber(oleId) + " WHERE " + same);
        return int(RC_OK);
    });
}

int importFlashClip(const std::filesystem::path& file, int oleId, const std::string& clipName)
{
    DataCallScope scope;
    pingOrCheck();
    if (file.empty() || oleId < 1)
        return RC_BAD_ARG;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return RC_FILE_NOT_FOUND;
    if (!std::filesystem::is_regular_file(file, ec))
        return RC_FILE_NOT_FOUND;  // a folder or a device cannot be read as a movie
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec)
        return RC_FILE_NOT_FOUND;
    if (size > kMaxFlashClipBytes)
        return RC_BAD_ARG;
    std::string bytes;
    if (!readWholeFile(file, size, bytes))
        return RC_FILE_NOT_FOUND;

    return guardedChecked([&] {
        CDbTransaction tx;
        const std::size_t first = std::min(bytes.size(), kChunkBytes);
        new_flash_clip row(mysqlpp::sql_blob(bytes.data(), first), clipName, static_cast<unsigned>(oleId));
        const unsigned long long id = insertRow(row, kFlashClipTable);
        for (std::size_t off = first; off < bytes.size(); off += kChunkBytes) {
            const std::size_t n = std::min(bytes.size() - off, kChunkBytes);
            mysqlpp::Query q = dbConnection().query();
            q << "UPDATE flash_rec SET flash_data = CONCAT(flash_data, " << mysqlpp::quote
              << mysqlpp::sql_blob(bytes.data() + off, n) << ") WHERE flash_id = " << id;
            q.execute();
        }
        tx.commit();
        return int(RC_OK);
    });
}

int writeFlashClipData(const std::string& clipName, std::ofstream& out)
{
    DataCallScope scope;
    pingOrCheck();
    if (!out.is_open())
        return RC_NOT_LOADED;
    return guardedChecked([&] {
        mysqlpp::StoreQueryResult r = dbConnection()
                                          .query("SELECT flash_data FROM flash_rec WHERE " +
                                                 sameClipName(clipName) + " ORDER BY flash_id LIMIT 1")
                                          .store();
        if (r.num_rows() == 0)
            return int(RC_NOT_FOUND);
        const mysqlpp::String& data = r[0][0];
        out.write(data.data(), static_cast<std::streamsize>(data.length()));
        out.flush();
        return out ? int(RC_OK) : int(RC_NOT_LOADED);
    });
}
