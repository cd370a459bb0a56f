// The relay's TLS settings (--tls-cert, --tls-key): one OpenSSL context for every
// connection of the main port, which then speaks wss:// and https://.
#pragma once

#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace gw::relay {

/// Loads the PEM certificate chain and its private key. nullptr and `error` ("--tls-cert:
/// ..." or "--tls-key: ...") when a file cannot be read or the key does not belong to the
/// certificate. The key's content never reaches a log or an error.
std::unique_ptr<boost::asio::ssl::context> makeTlsContext(const std::string& certFile,
                                                          const std::string& keyFile,
                                                          std::string& error);

}  // namespace gw::relay
