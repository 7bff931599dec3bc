kelc_add_tests(kelc/CommentEditor GUI LIBS kelccomment standin)
