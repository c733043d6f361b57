#pragma once

// Lending the global connection to one worker thread (database export and import; later other
// long work that must not block the windows).
//
// The lender (the thread that owns the connection, normally the user-interface thread) opens a
// CConnectionLending before it starts the worker and closes it after the join. The worker opens a
// CConnectionLending::Borrower first thing: it makes the worker the only thread that may use the
// connection and runs the client library's per-thread start and end.
//
// While the connection is lent, on every thread but the borrower:
//  - the data-function shapes (DataCall.h) return 20 at once without a ping, a statement or the
//    connection check;
//  - CDbConnection::ping() answers false without touching the link, and CDbConnection::query()
//    throws the library's ConnectionFailed;
//  - the shell's connection check stays quiet (no dialog) and answers false.
// So a timer or a window that calls a data function meanwhile fails fast, and nothing races with
// the worker on the link. Between the lending's start and the borrower's arrival, and after the
// borrower has left, nobody may use the connection.
//
// One lending at a time; a second one while the first is open throws std::logic_error.

#include <thread>

class CConnectionLending {
public:
    CConnectionLending();
    ~CConnectionLending();
    CConnectionLending(const CConnectionLending&) = delete;
    CConnectionLending& operator=(const CConnectionLending&) = delete;

    class Borrower {
    public:
        explicit Borrower(CConnectionLending& lending);
        ~Borrower();
        Borrower(const Borrower&) = delete;
        Borrower& operator=(const Borrower&) = delete;
    };
};

// The connection is lent and the calling thread is not its borrower: it must not touch it.
bool connectionLentAway();
// The connection is lent (to whichever thread).
bool connectionLent();
