#pragma once

#include <QString>

// True when only this user can enter the folder: a folder itself (not a link to one), owned by
// the user, with mode 0700.
bool IsPrivateFolder(const QString& path);

// The folder where the running calculator's activation socket lives: the runtime folder when
// it is the user's own with mode 0700, else "zt9" in the user's cache folder, which is made
// with mode 0700 when create is set. Empty when neither is private, so that no socket is ever
// put where another user could reach or replace it.
QString PrivateSocketFolder(bool create);
