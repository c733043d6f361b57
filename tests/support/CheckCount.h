#pragma once

// The connection checks the data model asks for while one lives, each answered by a ping: the
// lost-server question as a test answers it.

#include "data/DataHooks.h"
#include "data/DbConnection.h"

namespace vez::test {

struct CheckCount {
    int calls = 0;
    CheckCount()
    {
        DataHooks h = dataHooks();
        h.checkDbConnection = [this](bool) {
            ++calls;
            return dbConnection().ping();
        };
        installDataHooks(h);
    }
};

}  // namespace vez::test
