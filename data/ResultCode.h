#pragma once

// The int result of every data and model function and of the session facade.
enum RESULT_CODE : int {
    RC_UNKNOWN_TICKET = -1,      // a ticket id that names no ticket
    RC_OK = 0,
    RC_1 = 1,                    // callers' own success variants
    RC_2 = 2,
    RC_3 = 3,
    RC_DB_ERROR = 10,            // the database library threw; logged
    RC_NO_CONNECTION = 20,       // ping failed (quick pattern)
    RC_NOT_FOUND = 30,
    RC_NO_MEMORY = 40,
    RC_BAD_ARG = 50,
    RC_NOT_LOADED = 60,
    RC_EMPTY = 61,
    RC_FILE_NOT_FOUND = 63,
    RC_NOT_ALLOWED = 70,
    RC_CANCELLED = 80,
    RC_ATTEMPTS_EXHAUSTED = 81,
    RC_FLASH_ITEM = 82,
    RC_STUDENT_LOST = 83,        // the student's lock went to another workstation: nothing stored
};
