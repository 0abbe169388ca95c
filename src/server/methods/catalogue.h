#pragma once
// The stock search's statement, for the handler and for whatever measures the
// search against the store alone; its match text is in store/search_index.h.
namespace orvel::server {

// Parameters: the match text of stokAramaMetni, then the row limit.
const char *stokAramaSql(bool postgres);

}  // namespace orvel::server
