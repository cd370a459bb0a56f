/*
 * Builds the server-side OpenSSL context in a fixed order (protocol limits, password callback,
 * certificate chain, private key) and stops at the first step that fails, with a message that
 * names the option concerned.
 */
#include "relay/server/tls_context.h"

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>

namespace gw::relay {

namespace ssl = boost::asio::ssl;

std::unique_ptr<ssl::context> makeTlsContext(const std::string& certFile,
                                             const std::string& keyFile, std::string& error) {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::single_dh_use);
    // The options above rule out only SSLv2 and SSLv3; without this floor TLS 1.0 and 1.1 would
    // depend on OpenSSL's own defaults.
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    // An encrypted key would make OpenSSL ask on the terminal; it is refused instead.
    context->set_password_callback(
        [](size_t, ssl::context::password_purpose) { return std::string(); });
    boost::system::error_code ec;
    context->use_certificate_chain_file(certFile, ec);
    if (ec) {
        error = "--tls-cert: cannot read a PEM certificate from " + certFile;
        return nullptr;
    }
    context->use_private_key_file(keyFile, ssl::context::pem, ec);
    if (ec) {
        error = "--tls-key: cannot read an unencrypted PEM private key from " + keyFile;
        return nullptr;
    }
    // Compares the two loaded halves, so it has to come after both the chain and the key.
    if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
        error = "--tls-key: " + keyFile + " is not the key of --tls-cert " + certFile;
        return nullptr;
    }
    return context;
}

}  // namespace gw::relay
