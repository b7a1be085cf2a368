# uint64_t vandrel_native_call(const void* fn, const uint64_t* args,
#                              uint64_t count, uint64_t* xmm0);
#
# Calls fn under the Windows x64 convention with `count` 64-bit argument
# slots (args must hold at least four). The first four go into both
# RCX/RDX/R8/R9 and XMM0-XMM3, so integer and floating-point parameters
# alike find their value; the rest are copied above the 32-byte home area.
# Returns RAX and stores XMM0 (a floating-point result) in *xmm0.

        .text
        .globl  vandrel_native_call
        .def    vandrel_native_call; .scl 2; .type 32; .endef
        .seh_proc vandrel_native_call
vandrel_native_call:
        pushq   %rbp
        .seh_pushreg %rbp
        pushq   %rsi
        .seh_pushreg %rsi
        pushq   %rdi
        .seh_pushreg %rdi
        movq    %rsp, %rbp
        .seh_setframe %rbp, 0
        .seh_endprologue
        movq    %rcx, %r10
        movq    %rdx, %rsi
        movq    %r9, %rdi
        movq    %r8, %rax
        cmpq    $4, %rax
        jae     1f
        movq    $4, %rax
1:      leaq    15(,%rax,8), %rax
        andq    $-16, %rax
        subq    %rax, %rsp
        movq    $4, %rcx
2:      cmpq    %r8, %rcx
        jae     3f
        movq    (%rsi,%rcx,8), %rax
        movq    %rax, (%rsp,%rcx,8)
        incq    %rcx
        jmp     2b
3:      movq    (%rsi), %rcx
        movq    8(%rsi), %rdx
        movq    16(%rsi), %r8
        movq    24(%rsi), %r9
        movq    %rcx, %xmm0
        movq    %rdx, %xmm1
        movq    %r8, %xmm2
        movq    %r9, %xmm3
        callq   *%r10
        movq    %xmm0, (%rdi)
        movq    %rbp, %rsp
        popq    %rdi
        popq    %rsi
        popq    %rbp
        retq
        .seh_endproc
