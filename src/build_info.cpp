// Keeps every layer's library non-empty while its folder is still being filled.
namespace kestrane {
int build_info_anchor = 0;
}
