#pragma once

class TPlayerFrame;

// Gives the player the album tile's picture lookup for its cover: the library's picture of the album
// when it has one, else the album looked up on the web by its title and artist.
void InstallCoverLookup(TPlayerFrame *player);
