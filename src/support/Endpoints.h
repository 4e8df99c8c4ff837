#pragma once

#include <QString>
#include <QStringList>

// Base address ("scheme://host[:port]", no trailing slash) of a web service by its fixed name
// ("musicbrainz", "lastfm", "vk-api", "backend", ...); clients append the service's own path.
// The file named by $TUNELARK_ENDPOINTS (lines "name=base-url"; blank lines and "#" lines ignored)
// overrides the built-in addresses; it is read once. Raises EError for an unknown name.
QString Endpoint(const QString &name);

// Reads $TUNELARK_ENDPOINTS again (tests that change it).
void ReloadEndpoints();

// Every fixed name of the table (tests point them all at loopback).
QStringList EndpointNames();
