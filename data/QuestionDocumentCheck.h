#pragma once

// The stored form of a question document as far as the model needs it: the header row of a
// question node (file_info) and the check whether the node's stored items hold a Flash item.
// The items' bytes are never read here.

#include <cstdint>
#include <string>

// The header of a node's stored question document.
struct CQuestHeader {
    std::string version;
    std::int32_t lastQuestNum = 0;
    std::uint32_t bgColor = 0;       // 0x00BBGGRR
    std::uint16_t objectCount = 0;
    std::int32_t infoId = 0;         // id of the header row once read or inserted
};

// The node's first header row into header: 0, 30 when the node has none, 10 on a database error.
int selectFileInfo(CQuestHeader& header, int razdelId);

// 0 when the node's stored document is usable; 61 when the node has no header, 50 when the
// header has no id, 82 when one of its items is a Flash item, 10 on a database error.
int checkQuestionDocument(int razdelId);
