// A table of page addresses as the add-ons meet them: sign-in and shop pages
// with long paths and queries, Korean path parts, mixed case, ports, and
// addresses neither pattern matches. Shared by the engine comparison test and
// the benchmark. Every host is made up.
#ifndef CORE_ADDRESS_ADDRESS_SAMPLES_H_
#define CORE_ADDRESS_ADDRESS_SAMPLES_H_

#include <string_view>

namespace corvane {

inline constexpr std::u16string_view kAddressSamples[] = {
    u"https://www.example.com/",
    u"https://login.example.com/signin?returnUrl=%2Fmypage%2Forders&lang=ko",
    u"https://nid.example-portal.com/"
    u"nidlogin.login?mode=form&url=https%3A%2F%2Fwww.example-portal.com",
    u"http://member.example-shop.co.kr/member/login.do?redirect=/order/cart.do",
    u"https://www.example-bank.co.kr/ib20/mnu/IBNPRLGN000001",
    u"https://accounts.example.net/"
    u"ServiceLogin?service=mail&passive=true&continue=https://mail.example.net/"
    u"mail/&hl=ko&flowName=GlifWebSignIn",
    u"https://WWW.EXAMPLE-MALL.CO.KR/Login/"
    u"Login.aspx?ReturnUrl=%2fMyPage%2fDefault.aspx",
    u"https://shop.example.kr/상품/상세보기?번호=10293&분류=가전",
    u"https://www.example.go.kr/민원/신청/전입신고/1단계",
    u"https://cafe.example.com/"
    u"ArticleRead.nhn?clubid=10050146&articleid=123456789&referrerAllArticles="
    u"true",
    u"https://blog.example.com/"
    u"PostView.nhn?blogId=sample_user&logNo=221234567890&categoryNo=0&"
    u"parentCategoryNo=0&viewDate=&currentPage=1&postListTopCurrentPage=1&from="
    u"postView",
    u"https://m.example.co.kr/m/login#tab=id",
    u"https://www.example.or.kr/join/step1.jsp#agree",
    u"https://portal.example.ac.kr/sso/"
    u"login?target=https%3A%2F%2Flms.example.ac.kr%2Fcourse%2Fview.php%3Fid%"
    u"3D4521",
    u"https://www.example.ne.kr/",
    u"https://store.example.info/checkout/payment?giftcard=1&amount=50000",
    u"https://event.example.asia/2024/winter/"
    u"main.html?utm_source=mail&utm_medium=banner&utm_campaign=winter_sale",
    u"https://www.example.cc/forum/thread/98765/page/3",
    u"https://app.example.io/dashboard/settings/security?tab=2fa",
    u"https://bit.example.ly/3xYzAbC",
    u"https://www.example.com:8443/secure/login?next=/account",
    u"http://intranet.example.co.kr:8080/groupware/main.do",
    u"https://a.b.c.d.example.org/deep/path/with/many/segments/index.html",
    u"https://ticket.example-air.com/booking/search/"
    u"result?dep=ICN&arr=CJU&date=20240315&adult=2&child=1&infant=0&cabin=Y&"
    u"tripType=RT&returnDate=20240318",
    u"https://search.example.com/"
    u"search.naver?where=nexearch&sm=top_hty&fbm=0&ie=utf8&query=%ED%95%9C%EA%"
    u"B8%80+%EA%B2%80%EC%83%89",
    u"https://www.example.com/웹툰/목록/월요일?정렬=인기순",
    u"https://pay.example.co.kr/giftcard/charge/"
    u"form?cardType=culture&returnUrl=https%3A%2F%2Fpay.example.co.kr%2Fdone",
    u"https://www.example.com/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/"
    u"y/z/0/1/2/3/4/5/6/7/8/9/long-page-name-with-many-words.html",
    u"https://Auth.Example.Com/OAuth2/"
    u"Authorize?Response_Type=Code&Client_Id=AbCdEf123&Redirect_Uri=https%3A%"
    u"2F%2FWww.Example.Com%2FCallback&State=XyZ",
    u"https://www.example.kr/",
    u"https://video.example.com/"
    u"watch?v=dQw4w9WgXcQ&list=PL1234567890&index=7&t=42s",
    u"https://mail.example.net/#inbox/FMfcgzGxSbcZ",
    u"https://www.example.com/"
    u"login;jsessionid=0123456789ABCDEF0123456789ABCDEF?x=1",
    u"https://user:secret@www.example.com/private/",
    u"https://ko.example.org/wiki/대한민국_헌법?action=edit&section=3",
    // Addresses that match neither pattern at their start, or at all.
    u"https://www.example.com",
    u"http://192.168.0.1/admin/login.cgi",
    u"https://10.20.30.40:8443/console",
    u"https://www.example.de/anmelden",
    u"https://example.community/join",
    u"ftp://files.example.com/pub/readme.txt",
    u"file:///C:/Users/sample/Desktop/page.html",
    u"about:blank",
    u"javascript:void(0)",
    u"res://ieframe.dll/navcancl.htm",
    u"https://localhost/test",
    u"https://www.example.com?next=/home",
    u"https://xn--9n2bp8q.example/로그인",
    u"mailto:someone@example.com",
    // A later address embedded in a query.
    u"https://redirect.example.de:8443/go?url=https://www.example.com/"
    u"landing&src=ad",
    u"",
};

}  // namespace corvane

#endif  // CORE_ADDRESS_ADDRESS_SAMPLES_H_
