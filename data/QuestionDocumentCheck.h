#pragma once

// The stored form of a question document as far as the model needs it: the header row of a
// question node (file_info), its item rows (file_data) as bytes, and the check whether the
// node's stored items hold a Flash item. What the bytes mean is the question bank's business.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// The id of the node's first header row; 0 when it has none, without connection or on an error.
int loadFileInfo(int razdelId);
// Replaces the node's header by header (its version, last number, colour and count) and puts the
// new row id into header.infoId. 50 for an id of 0; 10 on a database error.
int saveFileInfo(CQuestHeader& header, int razdelId);
// Gives a node without a header this one: inserted only while the node has none, so a header
// stored meanwhile (another workstation's save) stays. 0 with the new row id in header.infoId;
// 1 when the node has a header by now (nothing stored); 50 for an id of 0; 10 on a database error.
int addFileInfo(CQuestHeader& header, int razdelId);
// Inside the caller's transaction: the id of the node's first header row, 0 when it has none; the
// node's header rows (and the room for new ones) stay locked until the transaction ends, so a
// save decides on what it replaces. Throws the database library's exception.
int lockFileInfoId(int razdelId);
// Deletes the node's header rows (and with them their items). 50 for an id of 0 or below; 10.
int deleteFileInfo(int razdelId);

// One stored item row.
struct CQuestItemRow {
    int id = 0;
    bool isFlash = false;
    int parentId = 0;   // the item's question number
    std::string data;   // the item image
};

// Inserts an item row and puts its id into rowId. 50 for an info id of 0; 20 when there is no
// connection (nothing is inserted); 10 on a database error.
int insertFileData(const std::string& data, int infoId, bool isFlash, int parentId, int& rowId);
// The item rows of a header in row order, all read before the call returns; with a filter of 1
// or more only those of that question number. 50 for an info id of 0; 10.
int loadFileData(int infoId, int questFilter, std::vector<CQuestItemRow>& rows);

// checkQuestionDocument's answer for each of the nodes, all read in one statement after one ping.
std::map<int, int> checkQuestionDocuments(const std::set<int>& razdelIds);
