// Where what is worked out from a film (audio peaks, shot changes) is kept between runs.
#pragma once

#include <QString>

// $XDG_CACHE_HOME/Calvetta (~/.cache/Calvetta when unset or relative).
QString FilmCacheFolder();
// <folder>/<key><Extension>, the key made from the film's absolute path, size and modification time, so that a
// changed film is worked out again; empty when Film is no regular file.
QString FilmCacheFile(const QString& film, const QString& extension);
