<!DOCTYPE html>
<html lang="ko">
<head>
<meta charset="utf-8">
<title>제휴 간편 회원가입</title>
<style>
body { font-family: sans-serif; font-size: 13px; margin: 10px; width: 378px; }
h1 { font-size: 15px; margin: 0 0 6px; }
table { border-collapse: collapse; width: 100%; margin: 6px 0; }
td { border-bottom: 1px solid #ddd; padding: 3px; }
td:first-child { color: #555; width: 80px; }
#codes { color: #888; font-size: 11px; }
button { margin-right: 6px; }
</style>
<script src="/html/corvane_call.js"></script>
<script src="/html/kyx_view.js"></script>
</head>
<body onload="kyxStart(true)">
<h1>간편 회원가입</h1>
<div id="codes"></div>
<table id="profile"></table>
<div id="status">정보를 불러오는 중입니다…</div>
<p><button id="confirm" disabled>입력하기</button><button id="cancel">취소</button></p>
</body>
</html>
