#pragma once

#include <QString>

// The width of the Commons thumbnails the artist tiles and the card take (one of Wikimedia's usual
// thumbnail widths, so it is served from its cache).
inline constexpr int CommonsThumbWidth = 500;

// The address of a thumbnail of a Commons file ("The Fabs.JPG") of the given width on the "commons"
// endpoint: Special:FilePath, which redirects to the scaled picture. "" for an empty name.
QString CommonsThumbUrl(const QString &fileName, int width = CommonsThumbWidth);
