#error "SQLite is not this module's: open the file through engine/storage/Storage.h"
