// The light obrantel-cli starts without libcurl and the thirty libraries it
// brings. The engine code its commands link still names the few curl calls
// of the HTTP transport, which none of those commands makes: here they are
// resolved from libcurl on first use, so the program would still work, more
// slowly, if one ever did.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <QLibrary>

#include <cstdarg>

namespace {

template<typename F>
F resolver(QLibrary& biblioteca, const char* nome)
{
    return reinterpret_cast<F>(biblioteca.resolve(nome));
}

struct Curl {
    QLibrary biblioteca{QStringLiteral("curl"), 4};
    decltype(&curl_global_init) global_init = resolver<decltype(global_init)>(biblioteca, "curl_global_init");
    decltype(&curl_easy_init) easy_init = resolver<decltype(easy_init)>(biblioteca, "curl_easy_init");
    decltype(&curl_easy_setopt) easy_setopt = resolver<decltype(easy_setopt)>(biblioteca, "curl_easy_setopt");
    decltype(&curl_easy_perform) easy_perform = resolver<decltype(easy_perform)>(biblioteca, "curl_easy_perform");
    decltype(&curl_easy_getinfo) easy_getinfo = resolver<decltype(easy_getinfo)>(biblioteca, "curl_easy_getinfo");
    decltype(&curl_easy_cleanup) easy_cleanup = resolver<decltype(easy_cleanup)>(biblioteca, "curl_easy_cleanup");
    decltype(&curl_easy_strerror) easy_strerror = resolver<decltype(easy_strerror)>(biblioteca, "curl_easy_strerror");
    decltype(&curl_slist_append) slist_append = resolver<decltype(slist_append)>(biblioteca, "curl_slist_append");
    decltype(&curl_slist_free_all) slist_free_all = resolver<decltype(slist_free_all)>(biblioteca, "curl_slist_free_all");
};

// Loaded once, by the first call of any thread.
const Curl& curl()
{
    static Curl c;
    return c;
}

} // namespace

extern "C" {

CURLcode curl_global_init(long flags)
{
    return curl().global_init ? curl().global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init()
{
    return curl().easy_init ? curl().easy_init() : nullptr;
}

// The value is read by the option's type, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption opcao, ...)
{
    if (!curl().easy_setopt)
        return CURLE_FAILED_INIT;
    va_list valor;
    va_start(valor, opcao);
    CURLcode r;
    if (opcao < CURLOPTTYPE_OBJECTPOINT)
        r = curl().easy_setopt(handle, opcao, va_arg(valor, long));
    else if (opcao < CURLOPTTYPE_OFF_T || opcao >= CURLOPTTYPE_BLOB)
        r = curl().easy_setopt(handle, opcao, va_arg(valor, void*));
    else
        r = curl().easy_setopt(handle, opcao, va_arg(valor, curl_off_t));
    va_end(valor);
    return r;
}

CURLcode curl_easy_perform(CURL* handle)
{
    return curl().easy_perform ? curl().easy_perform(handle) : CURLE_FAILED_INIT;
}

// Every item is given a pointer to its value.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO item, ...)
{
    if (!curl().easy_getinfo)
        return CURLE_FAILED_INIT;
    va_list valor;
    va_start(valor, item);
    const CURLcode r = curl().easy_getinfo(handle, item, va_arg(valor, void*));
    va_end(valor);
    return r;
}

void curl_easy_cleanup(CURL* handle)
{
    if (curl().easy_cleanup)
        curl().easy_cleanup(handle);
}

const char* curl_easy_strerror(CURLcode codigo)
{
    return curl().easy_strerror ? curl().easy_strerror(codigo) : "libcurl não encontrada: reinstale o programa";
}

curl_slist* curl_slist_append(curl_slist* lista, const char* texto)
{
    return curl().slist_append ? curl().slist_append(lista, texto) : nullptr;
}

void curl_slist_free_all(curl_slist* lista)
{
    if (curl().slist_free_all)
        curl().slist_free_all(lista);
}

} // extern "C"
