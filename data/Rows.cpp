// The one translation unit that defines the row structures' static members (field names and
// default table names).
#define VEZ_ROWS_STATICS
#include "data/Rows.h"
