// The fictional hosts of the demo sites, in one table. They are names
// under reserved example domains; the browser host maps them to the demo
// listener, nothing resolves them anywhere else.
#ifndef SERVICE_DEMO_HOSTS_H_
#define SERVICE_DEMO_HOSTS_H_

namespace corvane {

struct DemoHost {
  const char* host;
  const char* title;  // shown on the demo index page
};

inline constexpr DemoHost kDemoHosts[] = {
    {"shop.example.co.kr", "예제 쇼핑 회원가입"},
    {"market.example.kr", "예제 마켓 회원가입"},
    {"members.example.co.kr", "예제 멤버십 가입 (배너 버튼)"},
    {"pay.example.com", "예제 페이 가입 (채널 목록)"},
    {"club.example.com", "예제 클럽 제휴 가입 (151 x 28 제휴 버튼)"},
    {"login.example.com", "예제 로그인 (시작 아이콘)"},
    {"portal.example.co.kr", "예제 포털 로그인 (떠 있는 패널)"},
    {"gift.example.kr", "예제 상품권 로그인 (버튼 제출)"},
};

}  // namespace corvane

#endif  // SERVICE_DEMO_HOSTS_H_
