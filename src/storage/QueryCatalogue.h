#pragma once

#include <QString>
#include <string_view>
#include <vector>

// The connection a named query runs on; the prefix of the query's name says which.
enum class TDbRole {
    Main,     // FDConnection1, no prefix: the user-interface thread
    Sync,     // ConnectionSyncThread, "ST_": the synchronisation threads
    Download, // ConnectionDQThread, "DT_": the download worker
    Search,   // SearchThread, "SRT_": the search worker
    RemoteCtrl, // RemoteCtrlThered, "RC_": the remote-control server's requests
};

struct TNamedQuery {
    const char *Name;
    TDbRole Role;
    const char *Text; // the statement text; empty for "Settings", whose text is set before each use
};

// Every named query of the data module, in one place.
const std::vector<TNamedQuery> &QueryCatalogue();

// A catalogue entry with its texts ready as QString (shared, so handing them out costs no copy).
struct TNamedQueryEntry {
    const TNamedQuery *Query;
    QString Name;
    QString Text;
};
// nullptr for an unknown name.
const TNamedQueryEntry *FindNamedQuery(std::string_view name);
QString RoleConnectionName(TDbRole role);
