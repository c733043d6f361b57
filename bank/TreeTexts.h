#pragma once

// Resource numbers of the trees and the section list.

inline constexpr int kTreeMenu = 133;         // its first sub-menu: every command of the trees
inline constexpr int kTreeAccelerators = 128; // the section list's keys
inline constexpr int kTreeBitmap = 211;       // item pictures, 28 x 21 each
inline constexpr int kDragCursor = 105;

inline constexpr int kTextStudyHasChildren = 134;  // a study item with children is not deleted
inline constexpr int kTextUsedBySpeciality = 187;  // a ticket of the speciality uses the section
inline constexpr int kTextDeleteQuestions = 348;   // the node's questions go with it
inline constexpr int kTextHasChildren = 349;
inline constexpr int kTextDeleteQuestion = 350;
inline constexpr int kTextCannotDelete = 354;  // used by tickets, or not known whether it is
inline constexpr int kTextPrintFailed = 357;
inline constexpr int kTextStudyDelete = 375;  // Yes: with its file; No: the item alone
inline constexpr int kTextAllSpecialities = 423;
inline constexpr int kTextNewSection = 507;
inline constexpr int kTextSelectedOf = 517;
inline constexpr int kTextPrintJob = 522;
inline constexpr int kTextNoFile = 543;

inline constexpr int kTextNotStored = 2201;     // the database did not take a new or changed node
inline constexpr int kTextGoneElsewhere = 3450;  // a node moved or added under was deleted meanwhile
inline constexpr int kTextTreeNotSaved = 2202;  // %1% the file, %2% the reason
inline constexpr int kTextTreeFilter = 2203;    // the save dialog's filter of tree files
inline constexpr int kTextTreeSaveTitle = 3106;  // the save dialog's title
inline constexpr int kTextTreeNotRead = 2204;   // %1% the file
inline constexpr int kTextFileRefused = 2205;   // a study file outside the study folder: not deleted
