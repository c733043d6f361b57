#pragma once

// Sort modes of ticket lists, one int shared by the ticket and kit listings and the ticket-list
// dialogs. Other values keep a kit listing's order and sort the ticket listing by name.
enum TicketSortMode : int {
    kSortBySpeciality = 5,
    kSortByName = 6,
    kSortByTimeLimit = 7,
    kSortByQuestionCount = 8,
    kSortBySpecialityDesc = 14,
    kSortByNameDesc = 15,
    kSortByTimeLimitDesc = 16,
    kSortByQuestionCountDesc = 17,
};
