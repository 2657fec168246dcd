#pragma once
// The leases of one computer let go at once, when that computer starts again: none of them
// can still be in use then, and one left by a crash (a close killed half-way) would keep the
// other computers waiting for its expiry.

#include "core/db/database.h"

namespace db {

// Deletes every lease row of `computer`; the number released.
int releaseLeasesOf(const Database &db, const QString &computer);

} // namespace db
