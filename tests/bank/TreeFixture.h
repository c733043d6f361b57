#pragma once

// Small item lists and a scratch folder for the tree tests.

#include "bank/TreeFile.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>

#include <unistd.h>

namespace treetest {

// One item: level, name, id, parent id, question count.
inline CTreeItem item(int level, const std::string& name, int id, int parentId, int questions = 0,
                      const std::string& file = std::string())
{
    CTreeItem t;
    t.level = level;
    t.name = name;
    t.id = id;
    t.parentId = parentId;
    t.questionCount = questions;
    t.file = file;
    return t;
}

inline CTreeFile list(std::initializer_list<CTreeItem> items)
{
    CTreeFile f;
    for (const CTreeItem& i : items)
        f.append(i);
    return f;
}

// The names in list order, joined by blanks, levels as a prefix ("1A 2a 1B").
inline std::string shape(const CTreeFile& f)
{
    std::string out;
    for (const CTreeItem& i : f.items()) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(i.level) + i.name;
    }
    return out;
}

inline std::string readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder removed with its contents at the end of the test.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veztreeXXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}  // namespace treetest
