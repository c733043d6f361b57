#pragma once

#include <cstdint>

// A transaction on the global connection. A scope opened inside another joins it and only the
// outermost commits; a scope left without commit() rolls the whole transaction back. A link gone
// since its last use (a server restarted meanwhile) is found anew before the transaction begins,
// and the transaction begins on the new link. commit()
// throws the library's exception when the connection was re-established since the transaction
// began, because the server has then already dropped the work done before; every statement
// issued inside after such a change is refused, so none of it runs on the new link.
class CDbTransaction {
public:
    CDbTransaction();
    ~CDbTransaction();
    CDbTransaction(const CDbTransaction&) = delete;
    CDbTransaction& operator=(const CDbTransaction&) = delete;

    void commit();

    // Depth of open scopes (tests).
    static int depth();

private:
    bool outermost_ = false;
    bool done_ = false;
};
