#include "platform/net/QtHttpsClient.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <optional>
#include <utility>

namespace cw {

namespace {

constexpr const char* kNotHttpsMessage = "Only https addresses are fetched.";
constexpr const char* kInvalidAddressMessage = "The address is not valid.";
constexpr const char* kTimedOutMessage = "The request timed out.";

std::string tooLargeMessage(std::size_t limit) {
  return "The response is larger than " + std::to_string(limit) + " bytes.";
}

// Errors Qt raises for an HTTP status (404, 500, ...): the answer itself arrived and is
// delivered with its status; everything else is a failed transfer.
bool isStatusError(QNetworkReply::NetworkError error, int status) {
  if (status == 0) return false;
  return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
         error == QNetworkReply::ProtocolInvalidOperationError ||
         (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

int timeoutMilliseconds(Duration timeout) {
  // Qt reads 0 as "no time-out": the shortest real one is 1 ms.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  return static_cast<int>(std::clamp<std::int64_t>(ms, 1, INT_MAX));
}

}  // namespace

struct QtHttpsClient::Impl {
  struct Transfer {
    std::function<void(HttpsResponse)> done;
    QUrl requested;
    std::size_t maxBodyBytes = 0;
    std::string body;
    std::optional<std::string> failure;  // set before this client aborts the transfer
  };

  // Context of every connection and queued delivery: destroyed first, so that no slot and no
  // `done` runs once the client is going away.
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
  QNetworkAccessManager manager;
  // Made at the first request: loading the TLS back-end and the certificates is a cost that
  // start-up need not pay.
  std::optional<QSslConfiguration> tls;
  std::string extraCaCertificatesPem;

  const QSslConfiguration& tlsConfiguration() {
    if (tls) return *tls;
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setPeerVerifyMode(QSslSocket::VerifyPeer);
    c.setProtocol(QSsl::SecureProtocols);
    if (!extraCaCertificatesPem.empty()) {
      QList<QSslCertificate> extra =
          QSslCertificate::fromData(QByteArray::fromStdString(extraCaCertificatesPem), QSsl::Pem);
      // Setting the list turns off Qt's loading of the system store on demand: load it now.
      c.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }
    return *(tls = std::move(c));
  }
  std::map<QNetworkReply*, std::shared_ptr<Transfer>> running;

  // Runs `done` later on this thread, unless the client is gone by then.
  void deliver(std::function<void(HttpsResponse)> done, HttpsResponse response) {
    QTimer::singleShot(0, context.get(), [done = std::move(done), response = std::move(response)]() mutable {
      done(std::move(response));
    });
  }

  void fail(std::function<void(HttpsResponse)> done, std::string message) {
    HttpsResponse response;
    response.error = std::move(message);
    deliver(std::move(done), std::move(response));
  }

  void readBody(QNetworkReply* reply, Transfer& t) {
    if (t.failure) return;
    QByteArray chunk = reply->readAll();
    if (t.body.size() + static_cast<std::size_t>(chunk.size()) > t.maxBodyBytes) {
      t.failure = tooLargeMessage(t.maxBodyBytes);
      reply->abort();  // emits finished, which reports the failure
      return;
    }
    t.body.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
  }

  void finished(QNetworkReply* reply) {
    auto it = running.find(reply);
    if (it == running.end()) return;
    std::shared_ptr<Transfer> t = it->second;
    running.erase(it);

    HttpsResponse response;
    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.statusCode = status.isValid() ? status.toInt() : 0;
    QUrl final = reply->url();
    if (final != t->requested) response.finalURL = final.toString().toStdString();

    QNetworkReply::NetworkError error = reply->error();
    if (t->failure) {
      response.error = t->failure;
    } else if (error == QNetworkReply::OperationCanceledError) {
      // This client aborts only with a failure set: the transfer time-out did this.
      response.error = kTimedOutMessage;
    } else if (error != QNetworkReply::NoError && !isStatusError(error, response.statusCode)) {
      response.error = reply->errorString().toStdString();
    } else if (final.scheme() != QLatin1String("https")) {
      response.error = kNotHttpsMessage;  // the redirect policy should never let this happen
    } else {
      readBody(reply, *t);  // what arrived with the end
      if (t->failure)
        response.error = t->failure;
      else
        response.body = std::move(t->body);
    }

    QObject::disconnect(reply, nullptr, context.get(), nullptr);
    reply->deleteLater();
    deliver(std::move(t->done), std::move(response));
  }
};

QtHttpsClient::QtHttpsClient(const std::string& extraCaCertificatesPem) : impl_(std::make_unique<Impl>()) {
  impl_->manager.setCache(nullptr);
  impl_->manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  impl_->extraCaCertificatesPem = extraCaCertificatesPem;
}

QtHttpsClient::~QtHttpsClient() {
  impl_->context.reset();  // drops every connection and every queued `done`
  for (auto& [reply, transfer] : impl_->running) reply->abort();
  impl_->running.clear();
  // The manager deletes its replies.
}

void QtHttpsClient::get(HttpsRequest request, std::function<void(HttpsResponse)> done) {
  QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) {
    impl_->fail(std::move(done), kInvalidAddressMessage);
    return;
  }
  if (url.scheme() != QLatin1String("https")) {
    impl_->fail(std::move(done), kNotHttpsMessage);
    return;
  }

  QNetworkRequest r(url);
  r.setSslConfiguration(impl_->tlsConfiguration());
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  r.setMaximumRedirectsAllowed(kMaxRedirects);
  r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  r.setTransferTimeout(timeoutMilliseconds(request.timeout));

  auto transfer = std::make_shared<Impl::Transfer>();
  transfer->done = std::move(done);
  transfer->requested = url;
  transfer->maxBodyBytes = request.maxBodyBytes;

  QNetworkReply* reply = impl_->manager.get(r);
  impl_->running.emplace(reply, transfer);
  Impl* impl = impl_.get();
  QObject::connect(reply, &QNetworkReply::readyRead, impl->context.get(), [impl, reply, transfer] {
    impl->readBody(reply, *transfer);
  });
  QObject::connect(reply, &QNetworkReply::finished, impl->context.get(), [impl, reply] { impl->finished(reply); });
}

std::size_t QtHttpsClient::runningCount() const { return impl_->running.size(); }

}  // namespace cw
