#pragma once
// NetError: the result code of the network operations that bind or listen (OscInput, LinkControl, the
// link receiver). OK is zero, so `if (err != NetError::OK)` reads as a failure test; the text says why.
namespace vxr {

enum class NetError {
    OK = 0,
    INVALID_PARAMETER,  // an address that is not an IP literal, a port outside its range
    CANT_CREATE,        // the socket itself could not be made
    ALREADY_IN_USE,     // the port is taken (EADDRINUSE)
    CANT_BIND,          // any other bind or listen failure
    CANT_CONNECT,       // a connection could not even be started
    UNAVAILABLE,        // the facility is absent
};

inline const char* net_error_text(NetError e) {
    switch (e) {
        case NetError::OK: return "ok";
        case NetError::INVALID_PARAMETER: return "invalid parameter";
        case NetError::CANT_CREATE: return "cannot create socket";
        case NetError::ALREADY_IN_USE: return "address already in use";
        case NetError::CANT_BIND: return "cannot bind";
        case NetError::CANT_CONNECT: return "cannot connect";
        case NetError::UNAVAILABLE: return "unavailable";
    }
    return "unknown";
}

}  // namespace vxr
